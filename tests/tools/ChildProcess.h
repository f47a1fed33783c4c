// A program run by a test: its own environment changes, stdout and stderr read through pipes, and a
// wall-clock limit that only guards against a hang (the child is killed when it runs out). The owner
// kills and reaps the program when it goes out of scope, also when a failed assertion leaves the test
// early; and the program is killed by the kernel when the test process itself dies (a crash, an abort,
// the test runner's timeout), so no run outlives its test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ChildProcess {
public:
    using EnvChange = std::pair<std::string, std::optional<std::string>>;  // nullopt unsets

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() { kill_now(); }

    bool start(const std::vector<std::string>& args, const std::vector<EnvChange>& env = {}) {
        kill_now();  // one program per owner
        if (args.empty()) return false;
        // Everything the child needs is made here: between fork and exec a process with threads may
        // only make plain system calls.
        std::vector<std::string> argv_s = args, env_s = environment(env);
        std::vector<char*> argv, envp;
        for (auto& a : argv_s) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env_s) envp.push_back(e.data());
        envp.push_back(nullptr);
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0) return false;
        if (pipe2(err, O_CLOEXEC) != 0) {
            close(out[0]);
            close(out[1]);
            return false;
        }
        const pid_t parent = getpid();
        _pid = fork();
        if (_pid < 0) {
            for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
            return false;
        }
        if (_pid == 0) {
            // Dies with the thread that started it (the test's), whatever way that ends; a parent
            // already gone before this took effect is caught by the check after it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            dup2(out[1], 1);
            dup2(err[1], 2);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        _fd[0] = out[0];
        _fd[1] = err[0];
        return true;
    }

    // Reads output until done() holds, both streams have ended, or limit_s seconds have passed.
    bool read_until(const std::function<bool()>& done, double limit_s) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_s);
        while (!done()) {
            if (_fd[0] < 0 && _fd[1] < 0) return done();
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p[2];
            int n = 0;
            for (int i = 0; i < 2; ++i)
                if (_fd[i] >= 0) p[n++] = {_fd[i], POLLIN, 0};
            if (::poll(p, nfds_t(n), int(left.count())) <= 0) continue;
            for (int i = 0; i < n; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                int which = p[i].fd == _fd[0] ? 0 : 1;
                char buf[4096];
                ssize_t got = ::read(p[i].fd, buf, sizeof buf);
                if (got > 0) {
                    (which == 0 ? out : err).append(buf, size_t(got));
                } else {
                    close(_fd[which]);
                    _fd[which] = -1;
                }
            }
        }
        return true;
    }

    // The exit status once the program has ended within limit_s seconds; -1 when it had to be killed or
    // died of a signal.
    int wait(double limit_s) {
        read_until([] { return false; }, limit_s);
        if (_pid <= 0) return -1;
        if (_fd[0] >= 0 || _fd[1] >= 0) {
            kill_now();
            return -1;
        }
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void signal(int sig) {
        if (_pid > 0) ::kill(_pid, sig);
    }

    void kill_now() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
            _pid = -1;
        }
        for (int& fd : _fd)
            if (fd >= 0) {
                close(fd);
                fd = -1;
            }
    }

    std::string out, err;

private:
    // This process's environment with the changes applied ("NAME=value" entries).
    static std::vector<std::string> environment(const std::vector<EnvChange>& changes) {
        std::vector<std::string> vars;
        for (char** e = environ; e && *e; ++e) vars.emplace_back(*e);
        for (const auto& [k, v] : changes) {
            std::erase_if(vars, [&k = k](const std::string& var) {
                return var.size() > k.size() && var.compare(0, k.size(), k) == 0 && var[k.size()] == '=';
            });
            if (v) vars.push_back(k + "=" + *v);
        }
        return vars;
    }

    pid_t _pid = -1;
    int _fd[2] = {-1, -1};
};

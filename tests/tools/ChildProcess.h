// A program run by a test: its own environment changes, stdout and stderr read through pipes, and a
// wall-clock limit that only guards against a hang (the child is killed when it runs out).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

    ~ChildProcess() { kill_now(); }

    bool start(const std::vector<std::string>& args, const std::vector<EnvChange>& env = {}) {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0) return false;
        if (pipe2(err, O_CLOEXEC) != 0) {
            close(out[0]);
            close(out[1]);
            return false;
        }
        _pid = fork();
        if (_pid < 0) return false;
        if (_pid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(err[0]);
            for (auto& [k, v] : env) {
                if (v)
                    setenv(k.c_str(), v->c_str(), 1);
                else
                    unsetenv(k.c_str());
            }
            std::vector<std::string> copy = args;
            std::vector<char*> argv;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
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
    pid_t _pid = -1;
    int _fd[2] = {-1, -1};
};

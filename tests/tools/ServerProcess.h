// The stand-in server as a child process on a loopback port, for end-to-end tests.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Env.h"
#include "engine/core/Files.h"

inline std::string server_exe() {
    return engine::exe_dir() + "../tools/devserver/quillory-devserver";
}
inline std::string fixture(const char* name) {
    return std::string(QUILLORY_SOURCE_DIR) + "/tests/tools/fixtures/" + name;
}

// Runs pump() until done() or a generous wall-clock limit; the limit only guards against a hang.
template <class Pump, class Done>
bool pump_until(Pump pump, Done done, double limit_s = 15.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_s);
    while (std::chrono::steady_clock::now() < end) {
        pump();
        if (done()) return true;
        std::this_thread::yield();
    }
    return false;
}

// Killed and reaped by its owner's destructor (also after a failed assertion) and by the kernel when the
// test process dies.
class ServerProcess {
public:
    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess() { kill_now(); }

    // port 0 = a free one; the chosen port is read from the port file. nofile > 0 lowers the child's
    // descriptor limit.
    bool start(const std::string& data, uint16_t port = 0, std::vector<std::string> extra = {},
               rlim_t nofile = 0) {
        kill_now();  // one server per owner
        std::string port_file = data + "/port";
        engine::make_dirs(data);
        engine::remove_file(port_file);
        std::vector<std::string> args = {server_exe(),  "--port",     std::to_string(port),
                                         "--port-file", port_file,    "--data",
                                         data,          "--admin-all"};
        args.insert(args.end(), extra.begin(), extra.end());
        // Made before the fork: between fork and exec a process with threads may only make plain system
        // calls.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string log = data + "/server.log";
        const pid_t parent = getpid();
        _pid = fork();
        if (_pid < 0) return false;
        if (_pid == 0) {
            // Dies with the thread that started it (the test's), whatever way that ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(127);
            if (nofile > 0) {
                rlimit lim{nofile, nofile};
                setrlimit(RLIMIT_NOFILE, &lim);
            }
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        bool ok =
            pump_until([] {}, [&] { return engine::read_file(port_file).value_or("").size() > 0; }, 20.0);
        if (!ok) return false;
        this->port = uint16_t(std::stoi(*engine::read_file(port_file)));
        return true;
    }

    void kill_now() {
        if (_pid <= 0) return;
        ::kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

    pid_t pid() const { return _pid; }
    uint16_t port = 0;

private:
    pid_t _pid = -1;
};

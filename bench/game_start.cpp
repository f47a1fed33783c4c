// The game's start straight into the meadow, as a player gets it: the built game program run offline on a
// fresh profile at 720 x 1280 with QUILLORY_SKIP_MENU and frames unpaced, three times. Judged on the median
// run: the process's peak resident memory (target <= 300 MB), the time until the meadow is playable, that
// is the end of the last frame over twice the median frame (target <= 1.5 s from the start), and the
// slowest frame after the first against the median (target <= 3x). The frame times are the wall clock's
// (the figure a player sees); the run's user and system CPU are printed beside them.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Judge.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int RUNS = 3;
constexpr double PEAK_MB = 300.0, PLAYABLE_S = 1.5, WORST_RATIO = 3.0;

struct Run {
    bool ok = false;
    double peak_mb = 0, playable_s = 0, worst_ratio = 0, first_s = 0, median_ms = 0, cpu_s = 0;
    int frames = 0;
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The frame times of one "[frames] t0 t1 ..." line, in ms from the start.
std::vector<double> frame_times(const std::string& out) {
    std::vector<double> t;
    const size_t at = out.find("[frames]");
    if (at == std::string::npos) return t;
    std::istringstream in(out.substr(at + 8, out.find('\n', at) - at - 8));
    for (double x; in >> x;) t.push_back(x);
    return t;
}

Run run_once(const fs::path& game, const fs::path& dir) {
    Run r;
    fs::create_directories(dir);
    std::vector<std::string> env;
    const std::vector<std::string> set = {"QUILLORY_USER_DIR=" + dir.string() + "/",
                                          "QUILLORY_OFFLINE=1",
                                          "QUILLORY_DEV_FRESH=1",
                                          "QUILLORY_LEVEL=main",
                                          "QUILLORY_SKIP_MENU=1",
                                          "QUILLORY_WINDOW=720x1280",
                                          "QUILLORY_PERF=uncapped",
                                          "QUILLORY_SHOT=" + (dir / "shot.png").string(),
                                          "QUILLORY_SHOT_DELAY=6",
                                          "QUILLORY_DEV_FRAMETIMES=1",
                                          "SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QUILLORY_", 9) != 0 && std::strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0)
            env.push_back(*e);
    env.insert(env.end(), set.begin(), set.end());
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = game.string();
    char* argv[] = {path.data(), nullptr};

    int fds[2];
    if (pipe(fds) != 0) return r;
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[65536];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;

    std::vector<double> t = frame_times(out);
    if (t.size() < 10) return r;
    t.pop_back();  // the last frame also encodes the screenshot that ends the run
    std::vector<double> d;
    for (size_t i = 1; i < t.size(); ++i) d.push_back(t[i] - t[i - 1]);
    const double med = median(d);
    double playable = t[0], worst = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        if (d[i] > 2.0 * med) playable = t[i + 1];
        worst = std::max(worst, d[i]);
    }
    r.ok = med > 0;
    r.frames = int(t.size());
    r.first_s = t[0] / 1000.0;
    r.median_ms = med;
    r.playable_s = playable / 1000.0;
    r.worst_ratio = worst / med;
    r.peak_mb = double(ru.ru_maxrss) / 1024.0;  // kB on Linux
    r.cpu_s = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
              1e-6 * double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
    return r;
}

}  // namespace

int main() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const fs::path game = self.parent_path().parent_path() / "src" / "quillory";
    if (ec || !fs::exists(game)) {
        std::printf("[bench] game start: no game program at %s\n", game.c_str());
        return 1;
    }
    const fs::path dir = fs::temp_directory_path() / ("game_start_bench_" + std::to_string(getpid()));
    std::vector<Run> runs;
    for (int i = 0; i < RUNS; ++i) {
        Run r = run_once(game, dir / std::to_string(i));
        if (!r.ok) {
            std::printf("[bench] game start: run %d failed (no display, or no frame times)\n", i + 1);
            fs::remove_all(dir, ec);
            return 1;
        }
        std::printf(
            "[bench] game start run %d: first frame %.2f s, playable %.2f s, median frame %.0f ms, "
            "slowest after the first %.2fx, peak RSS %.0f MB, %d frames, CPU %.1f s\n",
            i + 1, r.first_s, r.playable_s, r.median_ms, r.worst_ratio, r.peak_mb, r.frames, r.cpu_s);
        runs.push_back(r);
    }
    fs::remove_all(dir, ec);
    auto mid = [&](double Run::*f) {
        std::vector<double> v;
        for (const Run& r : runs) v.push_back(r.*f);
        return median(v);
    };
    char detail[96];
    std::snprintf(detail, sizeof detail, "median of %d runs, first frame %.2f s", RUNS, mid(&Run::first_s));
    bench::at_most("meadow peak RSS", mid(&Run::peak_mb), PEAK_MB, "MB", detail);
    bench::at_most("meadow playable after start", mid(&Run::playable_s), PLAYABLE_S, "s", detail);
    bench::at_most("meadow slowest frame after the first", mid(&Run::worst_ratio), WORST_RATIO,
                   "x the median frame", detail);
    return bench::exit_code();
}

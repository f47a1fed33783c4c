/*
 * Locates the user and packaged folders, and reads, replaces, sets aside and removes files through
 * POSIX calls. A write goes to a temporary beside the target, is synced, renamed over it and
 * followed by a sync of the folder; leftovers of ended processes are cleared after that.
 * Successful writes, renames and removals here finish with persist, which does something only in a
 * browser page. Failures come back as false, nullopt or an empty string rather than as exceptions
 * from the system calls.
 */
#include "engine/core/Files.h"

#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <atomic>
#include <cerrno>
#include <cmath>
#include <mutex>

#include "engine/core/Clock.h"
#include "engine/core/Env.h"
#include "engine/core/Format.h"

namespace engine {
namespace {

// write_all reads this once at its start, so a change applies from the next write on.
std::atomic<int64_t> g_fault_after{-1};
// Gives threads of one process different temporary names for the same target; the pid in the name
// separates processes.
std::atomic<uint32_t> g_temp_counter{0};

std::string with_slash(std::string s) {
    if (!s.empty() && s.back() != '/') s += '/';
    return s;
}

// Works on the text alone: "a/b" gives "a", "b" gives "." and "/b" gives "/". A trailing slash
// isn't stripped, so "a/b/" gives "a/b".
std::string parent_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool write_all(int fd, std::string_view data) {
    int64_t limit = g_fault_after.load();
    size_t done = 0;
    while (done < data.size()) {
        size_t chunk = data.size() - done;
        if (limit >= 0) {
            if (int64_t(done) >= limit) {
                errno = EIO;
                return false;
            }
            // Cuts the chunk so that the fault falls on the exact byte: with a limit of 10 and 25
            // bytes of data, at most 10 are written before EIO. Data no longer than the limit
            // still succeeds.
            chunk = std::min<size_t>(chunk, size_t(limit - int64_t(done)));
        }
        ssize_t w = ::write(fd, data.data() + done, chunk);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take fewer bytes than asked for, so the loop carries on from what was
        // accepted.
        done += size_t(w);
    }
    return true;
}

// A page keeps its files in the browser's storage: each change is written back to it (the page's script
// coalesces the write-backs). Native builds write straight to disk.
void persist() {
#if defined(__EMSCRIPTEN__)
    EM_ASM({
        if (Module.quillPersist) Module.quillPersist();
    });
#endif
}

// Rename that fails instead of replacing an existing target.
bool rename_noreplace(const std::string& from, const std::string& to) {
#if defined(__EMSCRIPTEN__)
    // The page's file system has no hard links and one thread: a look before the rename is enough.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
#else
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // These two errors mean the flag or the call isn't supported here. Others, such as EEXIST, go
    // back with errno untouched, because keep_aside reads it to decide whether to try another
    // name.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without RENAME_NOREPLACE: link refuses an existing name too.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
#endif
}

// A writer killed between creating its temporary and renaming it leaves "<name>.tmp-<pid>-<n>" behind.
// The next successful write of the same file removes those whose process is gone.
void remove_stale_temps(const std::string& path) {
    std::string dir = parent_of(path);
    size_t slash = path.find_last_of('/');
    std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        if (name.substr(0, prefix.size()) != prefix) continue;
        std::string_view rest = name.substr(prefix.size());
        size_t dash = rest.find('-');
        // For "a.cfg.tmp-812-3" the rest is "812-3" and the pid 812. A name without the second
        // dash is skipped by the check below.
        auto pid = parse_int(rest.substr(0, dash));
        if (!pid || dash == std::string_view::npos || *pid <= 0 || *pid > INT32_MAX) continue;
        // Signal 0 only probes for the process. Just ESRCH proves it gone; a refusal such as EPERM
        // means it exists. Our own pid is skipped since another thread may be mid-write.
        if (*pid == ::getpid() || ::kill(pid_t(*pid), 0) == 0 || errno != ESRCH) continue;
        ::unlink((with_slash(dir) + std::string(name)).c_str());
    }
    ::closedir(d);
}

}  // namespace

std::string user_dir() {
    // Looked up on every call, unlike the default below, so a changed override takes effect at
    // once.
    if (auto over = env("QUILLORY_USER_DIR"); over && !over->empty()) {
        std::string d = with_slash(*over);
        make_dirs(d);
        return d;
    }
    static std::once_flag once;
    static std::string pref;
    std::call_once(once, [] {
        if (char* p = SDL_GetPrefPath("quillory", "quillory")) {
            pref = with_slash(p);
            SDL_free(p);
        } else if (auto home = env("HOME"); home && !home->empty()) {
            pref = with_slash(*home) + ".local/share/quillory/quillory/";
            make_dirs(pref);
        } else {
            pref = "./";
        }
    });
    return pref;
}

std::string user_path(std::string_view name) {
    return user_dir() + std::string(name);
}

std::string exe_dir() {
    static std::once_flag once;
    static std::string dir;
    std::call_once(once, [] {
        char buf[4096];
        // readlink adds no terminator, hence the byte held back here and the zero stored after it.
        ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) {
            buf[n] = 0;
            dir = with_slash(parent_of(buf));
        } else {
            dir = "./";
        }
    });
    return dir;
}

std::string data_path(std::string_view rel) {
    std::string r(rel);
    std::string dir = exe_dir();
    // The executable sits in the install folder or a few levels down a build tree.
    for (int up = 0; up < 5; ++up) {
        std::string candidate = dir + r;
        if (file_exists(candidate)) return candidate;
        if (dir == "/" || dir.empty()) break;
        // The trailing slash has to go first, or parent_of would return the same folder: "/a/b/"
        // is cut to "/a/b", whose parent becomes "/a/".
        dir = with_slash(parent_of(dir.substr(0, dir.size() - 1)));
    }
#ifdef QUILLORY_SOURCE_DIR
    return with_slash(QUILLORY_SOURCE_DIR) + r;
#else
    return exe_dir() + r;
#endif
}

std::optional<std::string> read_file(const std::string& path, size_t max_bytes) {
    // Non-blocking, so a FIFO planted at a user-file path fails the regular-file check instead of waiting
    // for a writer; reads of a regular file are unaffected.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Checked on the open descriptor, so the file examined is the one read even if the path is
    // replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > max_bytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string out;
    // Growing the string can throw when memory runs out; the handler closes fd and turns that into
    // nullopt.
    try {
        out.reserve(size_t(st.st_size));
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                ::close(fd);
                return std::nullopt;
            }
            if (n == 0) break;
            // The file may have grown since fstat, so the limit is applied again to the bytes
            // really read.
            if (out.size() + size_t(n) > max_bytes) {
                ::close(fd);
                return std::nullopt;
            }
            out.append(buf, size_t(n));
        }
    } catch (...) {
        ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    return out;
}

bool write_atomic(const std::string& path, std::string_view data, bool owner_only) {
    if (path.empty() || path.back() == '/') return false;
    std::string tmp = path + strf(".tmp-%d-%u", int(::getpid()), unsigned(g_temp_counter.fetch_add(1)));
    // O_EXCL fails on an existing name instead of writing into it, and the temporary's mode
    // becomes that of the final file, since rename keeps it.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, owner_only ? 0600 : 0644);
    if (fd < 0) return false;
    // The sync must come before the rename, or a crash could leave the final name on data that
    // never reached the disk.
    bool ok = write_all(fd, data) && ::fsync(fd) == 0;
    // close can report a late write error, so it counts as a failure too, and it runs even when
    // the write failed.
    if (::close(fd) != 0) ok = false;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable; the data is already in place, so a failure here isn't one.
    int dfd = ::open(parent_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    remove_stale_temps(path);
    persist();
    return true;
}

std::string keep_aside(const std::string& path, const char* why) {
    struct stat st {};
    // lstat looks at the name itself, so a dangling symbolic link counts as present and is moved
    // like a file.
    if (::lstat(path.c_str(), &st) != 0) return {};
    std::string base = path + strf(".%s-%lld", why, (long long)std::floor(clock().unix_time()));
    // The first try has no number, the later ones end in -2 to -999. Only a taken name leads to
    // another try; other errors end the search.
    for (int n = 1; n < 1000; ++n) {
        std::string target = n == 1 ? base : base + strf("-%d", n);
        if (rename_noreplace(path, target)) {
            persist();
            return target;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

bool remove_file(const std::string& path) {
    if (::unlink(path.c_str()) == 0) {
        persist();
        return true;
    }
    return errno == ENOENT;
}

// Follows symbolic links and accepts folders as well as files.
bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool make_dirs(const std::string& path) {
    if (path.empty()) return false;
    std::string p;
    size_t i = 0;
    // Creates each prefix in turn: "/a/b" yields "", which is skipped, then "/a" and "/a/b".
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        p = path.substr(0, slash);
        if (!p.empty()) {
            // EEXIST also comes back when a plain file has the name, so the stat at the end
            // decides whether the path really is a folder.
            if (::mkdir(p.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
        i = slash + 1;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void set_write_fault_after(int64_t bytes) {
    g_fault_after.store(bytes);
}

}  // namespace engine

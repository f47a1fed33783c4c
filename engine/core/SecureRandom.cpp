/*
 * Fills a string with kernel random bytes, looping because one call may deliver fewer than asked.
 * Outside Emscripten, getrandom goes first and the device read continues from the count already
 * filled; a short total is returned as an empty string, not as partial data.
 */
#include "engine/core/SecureRandom.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace engine {

std::string secure_bytes(size_t n) {
    std::string out(n, '\0');
    size_t got = 0;
#if defined(__EMSCRIPTEN__)
    // The browser's crypto.getRandomValues, at most 256 bytes a call.
    while (got < n) {
        size_t k = std::min<size_t>(n - got, 256);
        if (getentropy(out.data() + got, k) != 0) return {};
        got += k;
    }
    return out;
#endif
    while (got < n) {
        ssize_t r = getrandom(out.data() + got, n - got, 0);
        if (r > 0) {
            got += size_t(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    // A request for 0 bytes also returns an empty string, so emptiness means failure only when n
    // is above 0.
    if (got == n) return out;
    // Kernels without getrandom: the same pool through the device.
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    while (got < n) {
        ssize_t r = read(fd, out.data() + got, n - got);
        if (r > 0)
            got += size_t(r);
        else if (r < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    close(fd);
    if (got != n) return {};
    return out;
}

}  // namespace engine

#include "engine/core/SecureRandom.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

namespace engine {

std::string secure_bytes(size_t n) {
    std::string out(n, '\0');
    size_t got = 0;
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

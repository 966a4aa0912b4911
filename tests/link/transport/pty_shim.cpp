// Test-only interposer so the real serial code can open a pseudo-terminal.
//
// libserialport reads and sets the modem-control lines (TIOCMGET, TIOCMBIS, ...) while it opens a
// port; a pty has no such lines and answers ENOTTY, so the open fails. Defined in the test
// binary, this ioctl() comes before the C library's: on a pty master those requests succeed
// (RTS, DTR, CTS and DSR reported up); everything else goes to the real ioctl untouched.

#include "pty_shim.h"

#include <dlfcn.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

std::atomic<int> lastMasterFd{-1};

using IoctlFn = int (*)(int, unsigned long, ...);

IoctlFn realIoctl() {
    static const IoctlFn real = [] {
        void* symbol = dlsym(RTLD_NEXT, "ioctl");
        IoctlFn fn = nullptr;
        static_assert(sizeof fn == sizeof symbol);
        __builtin_memcpy(&fn, &symbol, sizeof fn);
        return fn;
    }();
    return real;
}

bool isModemRequest(unsigned long request) {
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
}

bool isPtyMaster(int fd) {
    char name[64];
    return ptsname_r(fd, name, sizeof name) == 0;
}

}  // namespace

namespace ptyshim {

int lastMaster() { return lastMasterFd.load(); }
void forget() { lastMasterFd.store(-1); }

}  // namespace ptyshim

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    const int saved = errno;
    const int result = realIoctl()(fd, request, argument);
    if (result == 0 || !isModemRequest(request) || (errno != ENOTTY && errno != EINVAL)) {
        return result;
    }
    if (!isPtyMaster(fd)) {
        return result;
    }
    lastMasterFd.store(fd);
    if (request == TIOCMGET && argument != nullptr) {
        *static_cast<int*>(argument) = TIOCM_RTS | TIOCM_DTR | TIOCM_CTS | TIOCM_DSR;
    }
    errno = saved;
    return 0;
}

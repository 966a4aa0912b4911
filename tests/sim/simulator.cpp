/*
 * Emulates a Modbus controller for tests, over TCP on loopback and RTU on a pty or serial device,
 * with libmodbus parsing requests and building replies from one shared register map. Each started
 * link gets its own serving thread that polls the wake pipe alongside its descriptors. handle logs
 * each request, takes a queued FaultPlan, has capture let libmodbus reply into a socket pair, and
 * then sendReply mangles, delays, splits or holds those bytes on their way to the peer. mutex_
 * guards the map, fault queue, log and counters, and logChanged_ lets test threads wait on them.
 * holdMutex_, holdChanged_ and the release pipe coordinate a reply held back until
 * releaseHeldReply or the next request frees it.
 */
#include "sim/simulator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace sim {
namespace {

// The class keeps mapping_ as an untyped pointer; this turns it back into the libmodbus type.
modbus_mapping_t* map(void* m) { return static_cast<modbus_mapping_t*>(m); }

// Must run right after the failing call, before anything else can overwrite errno.
std::runtime_error sysError(const std::string& what) { return std::runtime_error(what + ": " + std::strerror(errno)); }

void setCloexec(int fd) {
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) {
        fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

// Big-endian, as on the wire: bytes 0x12, 0x34 give 0x1234.
std::uint16_t word(const std::uint8_t* b) { return static_cast<std::uint16_t>((b[0] << 8) | b[1]); }

// Our own bitwise CRC-16/MODBUS, so the simulator shares no code with the tool it tests.
std::uint16_t crc16(const std::uint8_t* data, std::size_t n) {
    // Reflected polynomial 0xA001 from 0xFFFF; refreshCrc stores the result low byte first.
    unsigned crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xA001U : crc >> 1;
        }
    }
    return static_cast<std::uint16_t>(crc);
}

void refreshCrc(std::vector<std::uint8_t>& rtuFrame) {
    // A frame needs at least one byte ahead of its two CRC bytes; shorter ones stay untouched.
    if (rtuFrame.size() < 3) {
        return;
    }
    // Covers everything but the last two bytes, so a frame whose header a fault changed, as with
    // WrongSlave, still passes the CRC check.
    const std::uint16_t crc = crc16(rtuFrame.data(), rtuFrame.size() - 2);
    rtuFrame[rtuFrame.size() - 2] = static_cast<std::uint8_t>(crc & 0xFF);
    rtuFrame[rtuFrame.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
}

void writeAll(Link link, int fd, const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        // TCP uses send with MSG_NOSIGNAL so a vanished client returns an error instead of raising
        // SIGPIPE; a pty or device takes a plain write.
        const ssize_t w = link == Link::Tcp ? ::send(fd, data, n, MSG_NOSIGNAL) : ::write(fd, data, n);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return;  // the peer is gone; it notices by itself
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Reads and drops whatever arrives until the line has been quiet for a moment.
void drain(int fd) {
    std::uint8_t junk[256];
    pollfd p{fd, POLLIN, 0};
    // Each chunk read re-arms the 30 ms wait, so a steady stream keeps draining; the loop ends
    // after 30 ms of quiet or at end of file.
    while (poll(&p, 1, 30) > 0 && (p.revents & POLLIN) != 0) {
        if (read(fd, junk, sizeof junk) <= 0) {
            return;
        }
    }
}

modbus_t* newContext(Link link) {
    // Neither context is ever connected: each use is preceded by modbus_set_socket with the real
    // descriptor.
    modbus_t* ctx = link == Link::Tcp ? modbus_new_tcp("127.0.0.1", 0) : modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    if (ctx == nullptr) {
        throw std::runtime_error("libmodbus: cannot create a context");
    }
    // On RTU, serveRtu treats a receive result of 0 as a frame for another slave; the TCP unit
    // check is done in handle.
    modbus_set_slave(ctx, link == Link::Tcp ? kUnitId : kRtuSlave);
    // libmodbus waits the response time-out before flushing after a bad request; keep it short.
    modbus_set_response_timeout(ctx, 0, 20000);
    if (link == Link::Rtu) {
        // A frame ends when the line stays quiet this long. On a loaded machine a pty can hand a
        // frame on in pieces far apart (libmodbus' 0.5 s then cut requests in two); the tool
        // never pauses inside a frame, and its read time-out in the tests is longer still.
        modbus_set_byte_timeout(ctx, 2, 0);
    }
    return ctx;
}

}  // namespace

// One per serving thread, so no libmodbus context is shared between threads; capture is the socket
// pair that catches the reply libmodbus writes.
struct Simulator::Endpoint {
    explicit Endpoint(Link l) : link(l), ctx(newContext(l)) {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, capture) != 0) {
            modbus_free(ctx);
            throw sysError("socketpair");
        }
        // The read end is non-blocking so capture's read loop stops once the pair is empty instead
        // of blocking.
        fcntl(capture[1], F_SETFL, fcntl(capture[1], F_GETFL) | O_NONBLOCK);
    }
    ~Endpoint() {
        modbus_free(ctx);
        close(capture[0]);
        close(capture[1]);
    }
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;
    // A request for another RTU slave makes libmodbus skip the next frame as that slave's
    // reply; on a point-to-point line there is none, so start afresh.
    void renew() {
        // The fresh context has no socket; serveRtu sets rtuFd_ on it again before every receive.
        modbus_free(ctx);
        ctx = newContext(link);
    }

    Link link;
    modbus_t* ctx;
    // capture[0] is handed to libmodbus to write into, and capture[1] is read back.
    int capture[2] = {-1, -1};
};

// Used only for verbose log lines; "?" covers values outside the switch.
std::string_view faultName(Fault f) {
    switch (f) {
        case Fault::Silence: return "silence";
        case Fault::BadCrc: return "bad CRC";
        case Fault::WrongSlave: return "wrong slave";
        case Fault::WrongFunction: return "wrong function";
        case Fault::Exception: return "exception";
        case Fault::ShortReply: return "short reply";
        case Fault::SplitReply: return "split reply";
        case Fault::DropConnection: return "dropped connection";
        case Fault::LateReply: return "late reply";
        case Fault::DoubleReply: return "double reply";
        case Fault::SlowReply: return "slow reply";
        case Fault::NoiseFirst: return "noise first";
    }
    return "?";
}

Simulator::Simulator() {
    // Coils and discrete inputs get zero entries; only the two register tables are allocated.
    mapping_ = modbus_mapping_new(0, 0, kHoldingRegs, kInputRegs);
    if (mapping_ == nullptr) {
        throw std::runtime_error("libmodbus: cannot allocate the register map");
    }
    int fds[2];
    // Wake pipe: one byte ends both serving loops and any held or slow reply. It is non-blocking
    // so stop can drain it without blocking.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        modbus_mapping_free(map(mapping_));
        throw sysError("pipe");
    }
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    // Release pipe: releaseHeldReply writes into it and sendHeld polls it.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(wakeRead_);
        close(wakeWrite_);
        modbus_mapping_free(map(mapping_));
        throw sysError("pipe");
    }
    releaseRead_ = fds[0];
    releaseWrite_ = fds[1];
    // Needs mapping_ to exist, so it runs last.
    resetRegisters();
}

Simulator::~Simulator() {
    // Threads are joined first so none can touch the pipes or the map after they are freed.
    stop();
    close(wakeRead_);
    close(wakeWrite_);
    close(releaseRead_);
    close(releaseWrite_);
    modbus_mapping_free(map(mapping_));
}

void Simulator::send(Link link, int fd, std::span<const std::uint8_t> bytes) {
    // writeMutex_ keeps a reply sent from a test thread by releaseHeldReply from interleaving its
    // bytes with one from a serving thread.
    const std::lock_guard lock(writeMutex_);
    writeAll(link, fd, bytes.data(), bytes.size());
}

// Returns true once a held reply has gone out. An overtaken reply stored by sendReply is sent
// right here from the caller's thread. Otherwise it waits up to limit for sendHeld to hold, wakes
// it through the release pipe, and waits up to limit again for Sent.
bool Simulator::releaseHeldReply(std::chrono::milliseconds limit) {
    std::unique_lock lock(holdMutex_);
    if (overtaken_) {
        // Moved out before unlocking so no other caller can send the same reply twice.
        const Overtaken late = std::move(*overtaken_);
        overtaken_.reset();
        held_ = Held::None;
        lock.unlock();
        send(late.link, late.fd, late.bytes);
        return true;
    }
    // Sent also counts, since the next request may already have ended the hold.
    if (!holdChanged_.wait_for(lock, limit, [this] { return held_ == Held::Waiting || held_ == Held::Sent; })) {
        return false;
    }
    if (held_ == Held::Waiting) {
        const char c = 1;
        (void)!write(releaseWrite_, &c, 1);
        // Releasing keeps a second caller from writing another byte for the same hold.
        held_ = Held::Releasing;
    }
    const bool sent = holdChanged_.wait_for(lock, limit, [this] { return held_ == Held::Sent; });
    // Reset after either outcome so the next call waits for a fresh hold.
    held_ = Held::None;
    return sent;
}

bool Simulator::holding() const {
    const std::lock_guard lock(holdMutex_);
    return held_ == Held::Waiting;
}

void Simulator::stop() {
    // Nothing reads the single wake byte inside the loops, so both threads see it; it is drained
    // only after both joins so a later start does not stop at once.
    if (tcpThread_.joinable() || rtuThread_.joinable()) {
        const char c = 1;
        (void)!write(wakeWrite_, &c, 1);
        if (tcpThread_.joinable()) {
            tcpThread_.join();
        }
        if (rtuThread_.joinable()) {
            rtuThread_.join();
        }
        char junk[16];
        // The pipe is non-blocking, so the loop ends at EAGAIN once it is empty.
        while (read(wakeRead_, junk, sizeof junk) > 0) {}
    }
    // rtuKeepFd_ is the pty slave end opened by startRtuPty and held here until stop.
    for (int* fd : {&listenFd_, &rtuFd_, &rtuKeepFd_}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
    // Clears hold state so a later releaseHeldReply finds no reply for a descriptor that is now
    // closed.
    const std::lock_guard lock(holdMutex_);
    held_ = Held::None;
    overtaken_.reset();
}

int Simulator::startTcp(int port) {
    if (tcpThread_.joinable()) {
        throw std::logic_error("simulator: TCP already started");
    }
    // Port 0 lets the kernel pick; getsockname reads back the real port, which is returned and
    // kept in tcpPort_.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw sysError("socket");
    }
    const int one = 1;
    // Lets a restarted simulator bind a port still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        // The error is built before close, since close may change errno.
        const auto err = sysError("simulator: TCP port " + std::to_string(port));
        close(fd);
        throw err;
    }
    listenFd_ = fd;
    tcpPort_ = ntohs(addr.sin_port);
    // Started only after listenFd_ is set, because serveTcp polls it.
    tcpThread_ = std::thread([this] { serveTcp(); });
    return tcpPort_;
}

std::string Simulator::startRtuPty() {
    if (rtuThread_.joinable()) {
        throw std::logic_error("simulator: RTU already started");
    }
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B9600);
    cfsetospeed(&raw, B9600);
    raw.c_cflag |= CLOCAL | CREAD;
    int master = -1;
    int slave = -1;
    char name[256] = {};
    // The raw 9600 settings go straight onto the new pty, and name receives the path clients open.
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        throw sysError("openpty");
    }
    // openpty takes no flags, so close-on-exec is set afterwards to keep child processes from
    // inheriting the ends.
    setCloexec(master);
    setCloexec(slave);
    rtuFd_ = master;
    rtuKeepFd_ = slave;
    rtuPath_ = name;
    rtuThread_ = std::thread([this] { serveRtu(); });
    return rtuPath_;
}

void Simulator::startRtuDevice(const std::string& path) {
    if (rtuThread_.joinable()) {
        throw std::logic_error("simulator: RTU already started");
    }
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw sysError("simulator: " + path);
    }
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        cfsetispeed(&t, B9600);
        cfsetospeed(&t, B9600);
        t.c_cflag |= CLOCAL | CREAD;
        // Forces one stop bit, no parity and no RTS/CTS flow control whatever the device had
        // before; cfmakeraw already set 8 data bits.
        t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
        tcsetattr(fd, TCSANOW, &t);
    }
    rtuFd_ = fd;
    rtuPath_ = path;
    rtuThread_ = std::thread([this] { serveRtu(); });
}

// One thread serves every TCP client. Poll slots are the wake pipe, then the listener, then the
// clients. Clients are read before a new one is accepted, so slot indices match this round's list.
void Simulator::serveTcp() {
    Endpoint ep(Link::Tcp);
    std::vector<int> clients;
    std::vector<std::uint8_t> req(MODBUS_TCP_MAX_ADU_LENGTH);
    for (;;) {
        std::vector<pollfd> fds{{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (int c : clients) {
            fds.push_back({c, POLLIN, 0});
        }
        // No time-out: only the wake byte or an event on a descriptor ends the wait.
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents != 0) {
            break;
        }
        std::vector<int> gone;
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            const int fd = fds[i].fd;
            // One context serves all clients by switching its socket; modbus_receive reads one
            // whole request.
            modbus_set_socket(ep.ctx, fd);
            const int rc = modbus_receive(ep.ctx, req.data());
            if (rc < 0) {
                // A reset or closed client is not counted; any other failure is. The client is
                // dropped either way.
                if (errno != ECONNRESET) {
                    countFramingError();
                }
                gone.push_back(fd);
            } else if (rc > 0 && !handle(ep, fd, req.data(), rc)) {
                gone.push_back(fd);
            }
        }
        // Closing waits until after the scan so no descriptor in fds is closed while it is still
        // being read.
        for (int fd : gone) {
            close(fd);
            clients.erase(std::remove(clients.begin(), clients.end(), fd), clients.end());
        }
        if ((fds[1].revents & POLLIN) != 0) {
            const int c = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                bool refuse = false;
                {
                    std::lock_guard lock(mutex_);
                    // A refused connection is accepted first, so the client sees connect succeed
                    // and then a reset.
                    if (refuseLeft_ > 0) {
                        --refuseLeft_;
                        ++refused_;
                        refuse = true;
                    } else {
                        ++accepted_;
                    }
                }
                // logChanged_ also signals counter changes, not only log growth.
                logChanged_.notify_all();
                if (refuse) {
                    const linger reset{1, 0};  // close with a reset, not an orderly end
                    setsockopt(c, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                    close(c);
                } else {
                    const int one = 1;  // every write its own segment (split replies)
                    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    clients.push_back(c);
                }
            }
        }
    }
    for (int c : clients) {
        close(c);
    }
}

// Serves the single peer on rtuFd_; after a bad frame the line is drained so leftover bytes are
// not read as the start of the next frame.
void Simulator::serveRtu() {
    Endpoint ep(Link::Rtu);
    std::vector<std::uint8_t> req(MODBUS_RTU_MAX_ADU_LENGTH);
    for (;;) {
        pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {rtuFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents != 0) {
            break;
        }
        if ((fds[1].revents & POLLIN) == 0) {
            if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                // The other end of the line is gone (e.g. socat ended); wait for it quietly.
                pollfd w{wakeRead_, POLLIN, 0};
                // The 200 ms wait keeps a hung-up line from spinning the loop while still ending
                // promptly on stop.
                if (poll(&w, 1, 200) > 0) {
                    break;
                }
            }
            continue;
        }
        modbus_set_socket(ep.ctx, rtuFd_);
        const int rc = modbus_receive(ep.ctx, req.data());
        if (rc < 0) {
            // Drained so the rest of a broken frame is not taken for the next request.
            countFramingError();
            drain(rtuFd_);
        } else if (rc == 0) {
            // Addressed to another slave: not ours to answer.
            LoggedRequest e;
            // Only header fields are logged here; the frame, count and answered fields keep their
            // defaults.
            e.link = Link::Rtu;
            e.unit = req[0];
            e.function = req[1];
            e.address = word(&req[2]);
            e.time = std::chrono::steady_clock::now();
            {
                std::lock_guard lock(mutex_);
                log_.push_back(std::move(e));
            }
            logChanged_.notify_all();
            ep.renew();
        } else {
            handle(ep, rtuFd_, req.data(), rc);
        }
    }
}

// Logs each request once through finish, with any fault that applied. Returns false only to tell
// serveTcp to close the client; every other outcome, answered or not, returns true.
bool Simulator::handle(Endpoint& ep, int fd, const std::uint8_t* req, int len) {
    const bool tcp = ep.link == Link::Tcp;
    // TCP has a 7-byte MBAP header with the unit at index 6; RTU has the slave at 0 and the
    // function at 1.
    const int h = tcp ? 7 : 1;  // where the PDU starts
    const auto n = static_cast<std::size_t>(len);

    LoggedRequest e;
    e.link = ep.link;
    e.unit = req[h - 1];
    e.function = req[h];
    e.frame.assign(req, req + len);
    e.time = std::chrono::steady_clock::now();
    // Needs the function, a 2-byte address and a 2-byte count or value; a TCP frame needs 12 bytes
    // for this. Shorter frames log only unit and function.
    if (n >= static_cast<std::size_t>(h) + 5) {
        e.address = word(req + h + 1);
        switch (e.function) {
            case 1:
            case 2:
            case 3:
            case 4:
            case 15: e.count = word(req + h + 3); break;
            case 6:
                e.count = 1;
                e.data.push_back(word(req + h + 3));
                break;
            case 16:
                e.count = word(req + h + 3);
                // Values start after the function, address, count and byte count, at h + 6. The
                // loop also stops at the frame's end, so a short frame cannot be overrun; for TCP
                // with count 2, words are read at offsets 13 and 15.
                for (std::size_t at = static_cast<std::size_t>(h) + 6, i = 0;
                     i < static_cast<std::size_t>(e.count) && at + 1 < n; ++i, at += 2) {
                    e.data.push_back(word(req + at));
                }
                break;
            default: break;
        }
    }

    // Copies e into the log under mutex_ and prints outside the lock.
    auto finish = [&](bool answered, std::optional<Fault> fault) {
        e.answered = answered;
        e.fault = fault;
        bool verbose = false;
        {
            std::lock_guard lock(mutex_);
            verbose = verbose_;
            log_.push_back(e);
        }
        logChanged_.notify_all();
        if (verbose) {
            std::printf("%s unit %d function %d address %d count %d%s%s\n", tcp ? "TCP" : "RTU", e.unit, e.function,
                        e.address, e.count, fault ? " fault: " : "",
                        fault ? std::string(faultName(*fault)).c_str() : "");
            std::fflush(stdout);
        }
    };

    // A strict controller: the MBAP header must be sound and name unit 7.
    if (tcp && (word(req + 2) != 0 || word(req + 4) != n - 6)) {
        // The protocol id must be 0 and the length field must count the bytes after it, for
        // example 6 in a 12-byte read; otherwise the request is logged unanswered.
        countFramingError();
        finish(false, std::nullopt);
        return true;
    }
    // A request for another unit gets no reply, but it is logged and the connection stays open.
    if (tcp && e.unit != kUnitId) {
        finish(false, std::nullopt);
        return true;
    }

    // Consumes the plan, if any matches, whether or not it changes the reply.
    const std::optional<FaultPlan> fault = takeFault(e.function, e.address);
    const std::optional<Fault> kind = fault ? std::optional<Fault>(fault->fault) : std::nullopt;
    // Logged with its fault; nothing is sent.
    if (kind == Fault::Silence) {
        finish(false, kind);
        return true;
    }
    if (kind == Fault::DropConnection) {
        finish(false, kind);
        // An RTU line has no connection to drop, so there it acts like silence.
        return !tcp;
    }

    // With an exception code, libmodbus builds an exception reply instead of a normal one.
    std::vector<std::uint8_t> reply = capture(
        ep, fd, req, len, kind == Fault::Exception ? std::optional<std::uint8_t>(fault->exceptionCode) : std::nullopt);
    // If libmodbus wrote nothing, there is nothing to send, and the request is logged unanswered.
    if (reply.empty()) {
        finish(false, kind);
        return true;
    }

    // Registers the reply carried: the passcode may change once it has been read.
    if (kind != Fault::Exception && e.function == 3 && e.address <= kPasscodeAddr &&
        kPasscodeAddr < e.address + e.count) {
        // The reply was already captured, so this read still shows the old passcode and the next
        // read shows the new one.
        std::lock_guard lock(mutex_);
        if (passcodeAfterRead_) {
            map(mapping_)->tab_registers[kPasscodeAddr] = *passcodeAfterRead_;
            passcodeAfterRead_.reset();
        }
    }

    if (kind) {
        switch (*kind) {
            // Flips every bit of the last byte, which is the CRC high byte on RTU.
            case Fault::BadCrc: reply.back() ^= 0xFF; break;
            case Fault::WrongSlave:
                if (tcp) {
                    // TCP carries the unit at index 6 and needs no CRC; RTU gets its CRC
                    // recomputed so only the address is wrong.
                    reply[6] = kUnitId + 1;
                } else {
                    reply[0] = kRtuSlave + 1;
                    refreshCrc(reply);
                }
                break;
            case Fault::WrongFunction:
                // Swaps 3 and 4, and any other function becomes 3: 3 gives 4, 6 gives 3.
                reply[static_cast<std::size_t>(h)] = reply[static_cast<std::size_t>(h)] == 3 ? 4 : 3;
                if (!tcp) {
                    refreshCrc(reply);
                }
                break;
            // Drops the last byte of the reply.
            case Fault::ShortReply: reply.pop_back(); break;
            default: break;
        }
    }
    // Logged before sending, so a test woken by the log may see the request before the reply bytes
    // arrive.
    finish(true, kind);
    sendReply(ep.link, fd, std::move(reply), fault);
    return true;
}

// mutex_ is held across the libmodbus call because modbus_reply reads and may write the shared
// map. The socket is pointed at the pair and then back at fd.
std::vector<std::uint8_t> Simulator::capture(Endpoint& ep, int fd, const std::uint8_t* req, int len,
                                             std::optional<std::uint8_t> exceptionCode) {
    // libmodbus writes its reply into our socket pair; we send it on, faults applied.
    {
        std::lock_guard lock(mutex_);
        modbus_set_socket(ep.ctx, ep.capture[0]);
        if (exceptionCode) {
            modbus_reply_exception(ep.ctx, req, *exceptionCode);
        } else {
            modbus_reply(ep.ctx, req, len, map(mapping_));
        }
        modbus_set_socket(ep.ctx, fd);
    }
    std::vector<std::uint8_t> out;
    std::uint8_t buf[512];
    for (;;) {
        const ssize_t r = read(ep.capture[1], buf, sizeof buf);
        // On the non-blocking end, EAGAIN marks the end of what libmodbus wrote.
        if (r <= 0) {
            break;
        }
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

void Simulator::sendReply(Link link, int fd, std::vector<std::uint8_t> bytes, const std::optional<FaultPlan>& fault) {
    // With no plan this maps to Silence, which falls through to the plain send below, because a
    // real Silence fault never reaches here.
    const Fault kind = fault ? fault->fault : Fault::Silence;
    // Stores the reply unsent and returns, so the serving thread moves on to the next request;
    // releaseHeldReply later sends it from the test thread.
    if (kind == Fault::LateReply && fault->overtaken) {
        {
            const std::lock_guard lock(holdMutex_);
            overtaken_ = Overtaken{link, fd, std::move(bytes)};
            held_ = Held::Waiting;
        }
        holdChanged_.notify_all();
        return;
    }
    if (kind == Fault::LateReply) {
        // Nothing goes out now; the whole reply follows a release, the next request or a hang-up.
        sendHeld(link, fd, {}, bytes);
        return;
    }
    if (kind == Fault::DoubleReply) {
        // The reply goes out now and again later.
        sendHeld(link, fd, bytes, bytes);
        return;
    }
    if (kind == Fault::SlowReply) {
        // Waits the delay out unless the simulator stops (its byte stays for the serving loop).
        pollfd wake{wakeRead_, POLLIN, 0};
        // poll returns 0 only on time-out; if stop came first, the reply is dropped and the wake
        // byte is left in place.
        if (poll(&wake, 1, static_cast<int>(fault->delay.count())) == 0) send(link, fd, bytes);
        return;
    }
    if (kind == Fault::NoiseFirst && link == Link::Rtu && bytes.size() > 1) {
        // An exception-shaped frame with code 2 whose low CRC byte is altered so its CRC does not
        // match; the real reply follows after splitDelay.
        std::vector<std::uint8_t> noise{bytes[0], static_cast<std::uint8_t>(bytes[1] | 0x80), 2, 0, 0};
        const std::uint16_t crc = crc16(noise.data(), 3);
        noise[3] = static_cast<std::uint8_t>((crc & 0xFF) ^ 0x5A);
        noise[4] = static_cast<std::uint8_t>(crc >> 8);
        send(link, fd, noise);
        pollfd wake{wakeRead_, POLLIN, 0};
        if (poll(&wake, 1, static_cast<int>(fault->splitDelay.count())) == 0) send(link, fd, bytes);
        return;
    }
    if (kind == Fault::SplitReply && bytes.size() > 1) {
        // splitAt is clamped so the second part keeps at least one byte; 0 means half, so a 9-byte
        // reply splits 4 + 5.
        std::size_t first = fault->splitAt != 0 ? std::min(fault->splitAt, bytes.size() - 1) : bytes.size() / 2;
        const std::span<const std::uint8_t> all(bytes);
        // holdRest makes the second part wait for a release or the next request; otherwise the
        // serving thread sleeps splitDelay between parts.
        if (fault->holdRest) {
            sendHeld(link, fd, all.first(first), all.subspan(first));
        } else {
            send(link, fd, all.first(first));
            std::this_thread::sleep_for(fault->splitDelay);
            send(link, fd, all.subspan(first));
        }
        return;
    }
    send(link, fd, bytes);
}

// Sends now, marks Waiting, then blocks the serving thread until a release byte, activity on fd,
// or stop. The held bytes follow unless stopped, and the state becomes Sent, or None if stopped.
// held points into the caller's buffer, which outlives this call.
void Simulator::sendHeld(Link link, int fd, std::span<const std::uint8_t> now, std::span<const std::uint8_t> held) {
    {
        const std::lock_guard lock(holdMutex_);
        // A release that met a hold already ended by a request left its byte behind.
        char junk[16];
        while (read(releaseRead_, junk, sizeof junk) > 0) {}
        // Waiting is set before the first part goes out, so releaseHeldReply can already see the
        // hold.
        held_ = Held::Waiting;
    }
    holdChanged_.notify_all();
    send(link, fd, now);
    bool stopped = false;
    for (;;) {
        // The stop byte is left in its pipe: the serving loop ends on it next.
        pollfd fds[3] = {{wakeRead_, POLLIN, 0}, {releaseRead_, POLLIN, 0}, {fd, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            stopped = true;
            break;
        }
        if (fds[0].revents != 0) {
            stopped = true;
            break;
        }
        // A request waiting on fd is only polled, not read, so the serving loop reads it after the
        // held bytes go out.
        if (fds[1].revents != 0 || fds[2].revents != 0) {
            break;  // released, or the next request (or a hang-up) is there
        }
    }
    if (!stopped) {
        send(link, fd, held);
    }
    {
        const std::lock_guard lock(holdMutex_);
        held_ = stopped ? Held::None : Held::Sent;
    }
    holdChanged_.notify_all();
}

// The first plan whose function (0 means any) and address (negative means any) match wins. skip
// lets that many matching requests pass before it fires, and times counts firings before removal.
// Later plans are not tried for a request a skipping plan let pass.
std::optional<FaultPlan> Simulator::takeFault(int function, int address) {
    std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if ((it->function != 0 && it->function != function) || (it->address >= 0 && it->address != address)) {
            continue;
        }
        if (it->skip > 0) {
            --it->skip;
            return std::nullopt;
        }
        FaultPlan plan = *it;
        // inject refuses times below 1, so a plan with times 2 fires twice and is then erased.
        if (--it->times <= 0) {
            faults_.erase(it);
        }
        return plan;
    }
    return std::nullopt;
}

void Simulator::countFramingError() {
    {
        std::lock_guard lock(mutex_);
        ++framingErrors_;
    }
    logChanged_.notify_all();
}

// ---- registers ----

void Simulator::resetRegisters() {
    // Zeroes both tables, then writes the default identity, firmware texts, per-program defaults
    // and sequence defaults. The constructor calls it.
    std::lock_guard lock(mutex_);
    auto* m = map(mapping_);
    std::fill(m->tab_registers, m->tab_registers + kHoldingRegs, std::uint16_t{0});
    std::fill(m->tab_input_registers, m->tab_input_registers + kInputRegs, std::uint16_t{0});
    // Two characters per register, high byte first, zero-padded: "SIM-25" fills three of its four
    // registers and the fourth is 0.
    auto text = [m](int addr, int regs, std::string_view s) {
        for (int i = 0; i < regs; ++i) {
            const auto at = static_cast<std::size_t>(2 * i);
            const unsigned hi = at < s.size() ? static_cast<unsigned char>(s[at]) : 0U;
            const unsigned lo = at + 1 < s.size() ? static_cast<unsigned char>(s[at + 1]) : 0U;
            m->tab_input_registers[addr + i] = static_cast<std::uint16_t>((hi << 8) | lo);
        }
    };
    text(kIdentityAddr, 4, "SIM-25");
    text(kIdentityAddr + 4, 11, "SN-000042");
    text(kFirmwareAddr, kFirmwareRegs, kDefaultFirmware);
    text(kFallbackFirmwareAddr, kFirmwareRegs, kDefaultFirmware);
    for (int p = 0; p < kPrograms; ++p) {
        // Each program block starts kProgramStep registers after the previous one.
        std::uint16_t* prog = m->tab_registers + kProgramStep * p;
        prog[25] = 6144;  // flags: defix allowed, clockwise
        prog[88] = 2;     // running torque off: window kind, evaluation, action
        prog[89] = 0;
        prog[98] = 2;
    }
    m->tab_registers[7243] = 1;  // selected sequence A
    m->tab_registers[7244] = 1;  // selected program 1
    for (int s = 0; s < kSequences; ++s) {
        std::uint16_t* seq = m->tab_registers + kSequenceAddr + kSequenceStep * s;
        seq[8] = 0x0100;  // step 1 runs program 1
        for (int i = 24; i < 32; ++i) {
            seq[i] = 0x0303;  // transition times 0.3 s
        }
    }
}

namespace {
void checkRange(int addr, int count, int size) {
    // Checks before locking, so a bad range throws without touching the map.
    if (addr < 0 || count < 0 || addr + count > size) {
        throw std::out_of_range("simulator: register " + std::to_string(addr) + " + " + std::to_string(count) +
                                " outside the map");
    }
}
}  // namespace

std::uint16_t Simulator::holding(int addr) const {
    checkRange(addr, 1, kHoldingRegs);
    std::lock_guard lock(mutex_);
    return map(mapping_)->tab_registers[addr];
}

std::vector<std::uint16_t> Simulator::holdings(int addr, int count) const {
    checkRange(addr, count, kHoldingRegs);
    std::lock_guard lock(mutex_);
    const std::uint16_t* r = map(mapping_)->tab_registers + addr;
    return {r, r + count};
}

void Simulator::setHolding(int addr, std::uint16_t value) {
    checkRange(addr, 1, kHoldingRegs);
    std::lock_guard lock(mutex_);
    map(mapping_)->tab_registers[addr] = value;
}

void Simulator::setHoldings(int addr, std::span<const std::uint16_t> values) {
    checkRange(addr, static_cast<int>(values.size()), kHoldingRegs);
    std::lock_guard lock(mutex_);
    std::copy(values.begin(), values.end(), map(mapping_)->tab_registers + addr);
}

std::uint16_t Simulator::input(int addr) const {
    checkRange(addr, 1, kInputRegs);
    std::lock_guard lock(mutex_);
    return map(mapping_)->tab_input_registers[addr];
}

void Simulator::setInput(int addr, std::uint16_t value) {
    checkRange(addr, 1, kInputRegs);
    std::lock_guard lock(mutex_);
    map(mapping_)->tab_input_registers[addr] = value;
}

void Simulator::setInputText(int addr, int registers, std::string_view text) {
    checkRange(addr, registers, kInputRegs);
    std::lock_guard lock(mutex_);
    for (int i = 0; i < registers; ++i) {
        const auto at = static_cast<std::size_t>(2 * i);
        const unsigned hi = at < text.size() ? static_cast<unsigned char>(text[at]) : 0U;
        const unsigned lo = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0U;
        map(mapping_)->tab_input_registers[addr + i] = static_cast<std::uint16_t>((hi << 8) | lo);
    }
}

void Simulator::setIdentity(std::string_view model, std::string_view serial) {
    // Truncated to fit the registers: 8 characters give 4 registers, and 22 give 11.
    setInputText(kIdentityAddr, 4, model.substr(0, 8));
    setInputText(kIdentityAddr + 4, 11, serial.substr(0, 22));
}

void Simulator::setFirmware(std::string_view text) { setInputText(kFirmwareAddr, kFirmwareRegs, text.substr(0, 10)); }

void Simulator::setFallbackFirmware(std::string_view text) {
    setInputText(kFallbackFirmwareAddr, kFirmwareRegs, text.substr(0, 10));
}

// Sets both registers at once, unlike changePasscodeAfterRead, which waits for a read.
void Simulator::setPasscode(std::uint16_t value, std::uint16_t enable) {
    std::lock_guard lock(mutex_);
    map(mapping_)->tab_registers[kPasscodeAddr] = value;
    map(mapping_)->tab_registers[kPasscodeEnableAddr] = enable;
}

std::vector<std::uint16_t> Simulator::program(int p) const {
    if (p < 0 || p >= kPrograms) {
        throw std::out_of_range("simulator: no program " + std::to_string(p));
    }
    return holdings(kProgramStep * p, kProgramRegs);
}

std::vector<std::uint16_t> Simulator::sequence(int s) const {
    if (s < 0 || s >= kSequences) {
        throw std::out_of_range("simulator: no sequence " + std::to_string(s));
    }
    return holdings(kSequenceAddr + kSequenceStep * s, kSequenceRegs);
}

std::vector<std::uint16_t> Simulator::settings() const { return holdings(kSettingsAddr, kSettingsRegs); }

// ---- faults and log ----

void Simulator::inject(const FaultPlan& plan) {
    // Plans that would never fire are not queued.
    if (plan.times <= 0) {
        return;
    }
    std::lock_guard lock(mutex_);
    faults_.push_back(plan);
}

void Simulator::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    // Also cancels pending refusals and a pending passcode change; the log and counters are kept.
    refuseLeft_ = 0;
    passcodeAfterRead_.reset();
}

std::size_t Simulator::pendingFaults() const {
    std::lock_guard lock(mutex_);
    return faults_.size();
}

void Simulator::refuseConnections(int n) {
    std::lock_guard lock(mutex_);
    // A negative n counts as 0.
    refuseLeft_ = std::max(0, n);
}

void Simulator::changePasscodeAfterRead(std::uint16_t newValue) {
    std::lock_guard lock(mutex_);
    passcodeAfterRead_ = newValue;
}

std::vector<LoggedRequest> Simulator::log() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can inspect it while serving threads keep logging.
    return log_;
}

std::size_t Simulator::requestCount() const {
    std::lock_guard lock(mutex_);
    return log_.size();
}

void Simulator::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

bool Simulator::waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Every log append and counter change notifies logChanged_, so the predicate is rechecked each
    // time; false means the time-out passed first.
    return logChanged_.wait_for(lock, timeout, [&] { return log_.size() >= n; });
}

int Simulator::connectionsAccepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

int Simulator::connectionsRefused() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

int Simulator::framingErrors() const {
    std::lock_guard lock(mutex_);
    return framingErrors_;
}

void Simulator::setVerbose(bool on) {
    std::lock_guard lock(mutex_);
    // finish reads this under mutex_ for each request.
    verbose_ = on;
}

}  // namespace sim

/*
 * Owns the controller link over a USB serial port or a TCP socket, chosen by the selected
 * interface, and serializes all I/O under ioMutex_. Each public entry point takes the lock and
 * dispatches through the kSerial or kTcp table of member functions (rescan, exchange, close,
 * status); an interface with no table fails softly. A successful scan binds the matching mb
 * framing backend, and closing or rescanning unbinds it, so boundFraming() offers framing only
 * while a port or socket is open. On TCP, suspect_ marks a connection that may hold stray bytes,
 * and the next exchange reconnects before sending.
 */
#include "link/transport/connection.h"

#include <string>
#include <utility>

#include "link/modbus.h"
#include "link/transport/errors.h"
#include "link/transport/libserialport_port.h"
#include "link/transport/rtu_exchange.h"
#include "values/diagnostics.h"

namespace transport {

namespace {

// Whether a TCP reply ended where its own header says: an exception reply is shorter than the
// reply asked for and still whole.
bool wholeTcpFrame(const Bytes& reply, std::size_t expectedBytes) {
    if (reply.size() == expectedBytes) {
        return true;
    }
    // Otherwise the MBAP length field (bytes 4-5, big-endian) counts the bytes after byte 5: an
    // exception reply gives 3 (unit, function, code), so it is whole at 6 + 3 = 9 bytes; under 8
    // bytes there is no room for the MBAP header and a function code.
    return reply.size() >= 8 && reply.size() == 6 + ((std::size_t{reply[4]} << 8U) | reply[5]);
}

}  // namespace

// Each table pairs a Modbus transport with member pointers, called as (this->*backend->x)(), in
// the order rescan, exchange, close, status.
const Connection::Backend Connection::kSerial{mb_MB_TYPE_RTU, &Connection::rescanSerialLocked,
                                              &Connection::exchangeSerialLocked, &Connection::closeSerialLocked,
                                              &Connection::serialStatusLocked};
const Connection::Backend Connection::kTcp{mb_MB_TYPE_TCP, &Connection::scanEthSocketLocked,
                                           &Connection::exchangeTcpLocked, &Connection::closeTcpLocked,
                                           &Connection::tcpStatusLocked};

// Any other selection yields nullptr, which callers turn into false, nullopt or a no-op.
const Connection::Backend* Connection::backendFor(int selected) {
    if (selected == interface_USB_SERIAL) {
        return &kSerial;
    }
    if (selected == interface_ETHERNET) {
        return &kTcp;
    }
    return nullptr;
}

std::optional<mb::Framing> Connection::boundFraming() const {
    // bound_ is atomic, so this reads it without ioMutex_; the returned Framing keeps the backend
    // seen at that moment even if an unbind follows.
    if (const mb::Backend* backend = bound_.load()) {
        return mb::Framing(*backend);
    }
    return std::nullopt;
}

int Connection::framing() const {
    const mb::Backend* backend = bound_.load();
    return backend != nullptr ? backend->type : -1;
}

// Clears the binding only when it belongs to the given transport, so closing the serial port
// leaves a bound TCP framing in place, and the reverse.
void Connection::unbind(int framing) {
    const mb::Backend* backend = bound_.load();
    if (backend != nullptr && backend->type == framing) {
        bound_.store(nullptr);
    }
}

void Connection::replyRejected() {
    const std::lock_guard lock(ioMutex_);
    // RTU: the book takes only whole frames that pass the check's own tests, so nothing of a
    // refused reply is left to clean.
    if (selected_.load() == interface_ETHERNET) {
        // The TCP stream may still hold the rest of the refused reply; suspect_ makes the next
        // exchange start on a fresh connection.
        suspect_ = true;
    }
}

std::optional<PortInfo> firstFtdiPort(const std::vector<PortInfo>& ports) {
    for (const PortInfo& port : ports) {
        // The manufacturer must be present and exactly "FTDI"; only the first match is kept.
        if (port.manufacturer && *port.manufacturer == "FTDI") {
            return port;
        }
    }
    return std::nullopt;
}

std::string UsbScanResult::text() const {
    // Open gives "True", NotOpen "False", and Message its own text.
    switch (kind) {
        case Kind::Open: return "True";
        case Kind::Message: return message;
        case Kind::NotOpen: break;
    }
    return "False";
}

Connection::Connection(MarkerRead marker, ConnectionSettings settings)
    : Connection(std::make_shared<LibSerialPortLister>(), std::make_shared<LibSerialPortOpener>(), marker, settings) {}

Connection::Connection(std::shared_ptr<PortLister> lister, std::shared_ptr<SerialPortOpener> opener, MarkerRead marker,
                       ConnectionSettings settings)
    : lister_(std::move(lister)),
      opener_(std::move(opener)),
      settings_(settings),
      owed_(settings.serial.readTimeout, marker, characterTime(settings.serial)) {}

Connection::~Connection() = default;

void Connection::setSelected(int selected) { selected_.store(selected); }

int Connection::selected() const { return selected_.load(); }

void Connection::setEthAddress(std::string ipv4, long long port) {
    const std::lock_guard lock(addressMutex_);
    ip_ = std::move(ipv4);
    port_ = port;
}

std::string Connection::ethIp() const {
    const std::lock_guard lock(addressMutex_);
    return ip_;
}

long long Connection::ethPort() const {
    const std::lock_guard lock(addressMutex_);
    return port_;
}

UsbScanResult Connection::scanUsbSerial() {
    const std::lock_guard lock(ioMutex_);
    return scanUsbSerialLocked();
}

UsbScanResult Connection::scanUsbSerialLocked() {
    // alive_ and the port list are reset first, so every early return leaves the link reported
    // dead.
    alive_ = false;
    ftdiPorts_.clear();
    try {
        if (auto port = firstFtdiPort(lister_->listPorts())) {
            ftdiPorts_.push_back(std::move(*port));
        }
    } catch (const LinkError& e) {
        // The operator sees the reason in the connect error box instead of nothing at all.
        return {UsbScanResult::Kind::Message, e.what()};
    }
    if (ftdiPorts_.empty()) {
        return {UsbScanResult::Kind::Message, kNoFtdiPortText};
    }
    try {
        if (serial_ && serial_->isOpen()) {
            serial_->close();
        }
        // Unbound before the open, so a throw or a closed port leaves no RTU framing bound to the
        // old port.
        unbind(mb_MB_TYPE_RTU);
        serial_ = opener_->open(ftdiPorts_.front().device, settings_.serial);
        serial_->setCancel(&cancel_);
        // owed_ takes the open time from the port's own clock.
        owed_.portOpened(serial_->now());
        if (serial_->isOpen()) {
            alive_ = true;
            bind(&mb::backend(mb_MB_TYPE_RTU));
            return {UsbScanResult::Kind::Open, {}};
        }
        return {UsbScanResult::Kind::NotOpen, {}};
    } catch (const SerialError& e) {
        return {UsbScanResult::Kind::Message, e.what()};
    }
}

bool Connection::scanEthSocket() {
    const std::lock_guard lock(ioMutex_);
    return scanEthSocketLocked();
}

bool Connection::scanEthSocketLocked() {
    alive_ = false;
    if (socket_) {
        try {
            socket_->close();
        } catch (const LinkError&) {
            // The descriptor is gone either way; a new socket follows.
        }
    }
    socket_.reset();
    unbind(mb_MB_TYPE_TCP);
    try {
        // The pause before reconnecting is cut short by a cancel, which ends the scan with false
        // and no socket.
        cancel_.sleepFor(settings_.socketPause);
    } catch (const CancelledError&) {
        return false;
    }

    std::string ip;
    long long port = 0;
    {
        // The address is copied under addressMutex_, so a setEthAddress from another thread cannot
        // change it during the connect.
        const std::lock_guard lock(addressMutex_);
        ip = ip_;
        port = port_;
    }
    socket_ = std::make_unique<TcpSocket>(settings_.tcp);
    socket_->setCancel(&cancel_);
    // A new socket holds no stray bytes, so any earlier suspicion is dropped.
    suspect_ = false;
    const bool connected = socket_->connect(ip, port);
    alive_ = connected;
    if (connected) {
        bind(&mb::backend(mb_MB_TYPE_TCP));
    }
    return connected;
}

bool Connection::rescanInterface() {
    // A cancelled rescan returns at once instead of waiting for ioMutex_ behind a running
    // exchange.
    if (cancel_.raised()) {
        return false;
    }
    const std::lock_guard lock(ioMutex_);
    const Backend* backend = backendFor(selected_.load());
    return backend != nullptr && (this->*backend->rescan)();
}

bool Connection::rescanSerialLocked() { return scanUsbSerialLocked().isOpen(); }

std::optional<Bytes> Connection::SendAndReceive(std::span<const std::uint8_t> sendBuffer, std::size_t expectedBytes) {
    // Checked before the lock too: a cancelled worker does not queue behind a running exchange.
    cancel_.check();
    const std::lock_guard lock(ioMutex_);
    // Checked again once the lock is held, since a cancel may have come while waiting for it.
    cancel_.check();
    const Backend* backend = backendFor(selected_.load());
    if (backend == nullptr) {
        return std::nullopt;
    }
    return (this->*backend->exchange)(sendBuffer, expectedBytes);
}

std::optional<Bytes> Connection::exchangeSerialLocked(std::span<const std::uint8_t> sendBuffer,
                                                      std::size_t expectedBytes) {
    if (!serial_) {
        throw LinkError("No serial port has been opened");
    }
    // A closed port gives nullopt rather than an error, as an unselected interface does.
    if (!serial_->isOpen()) {
        return std::nullopt;
    }
    try {
        const Bytes reply = rtuExchange(*serial_, owed_, sendBuffer, expectedBytes);
        alive_ = true;
        return reply;
    } catch (const UnsettledError& e) {
        // An UnsettledError goes to the diagnostics log before it is passed on to the caller.
        values::writeDiagnosticLine(std::string("Modbus RTU: ") + e.what());
        throw;
    }
}

std::optional<Bytes> Connection::exchangeTcpLocked(std::span<const std::uint8_t> sendBuffer,
                                                   std::size_t expectedBytes) {
    if (!socket_) {
        throw LinkError("No connection to the controller has been made");
    }
    if (suspect_ && socket_->state() == TcpSocket::State::Connected) {
        // The old connection may hold the rest of a frame, which would throw the next frames out
        // of step: this request goes out on a fresh connection.
        if (!socket_->reconnect()) {
            // A cancel during the reconnect comes out as CancelledError rather than as a lost
            // link.
            cancel_.check();
            throw LinkError("Connection to the controller lost: " + socket_->lastError());
        }
        suspect_ = false;
    }
    Bytes reply;
    try {
        reply = socket_->exchange(sendBuffer);
    } catch (const TimeoutError&) {
        // A timed-out or cancelled exchange may leave a late reply in the stream, so the next
        // exchange reconnects first.
        suspect_ = true;
        throw;
    } catch (const CancelledError&) {
        suspect_ = true;
        throw;
    }
    alive_ = true;
    // A reply that is not whole is still returned for the check to reject; only the connection is
    // marked for renewal.
    if (!wholeTcpFrame(reply, expectedBytes)) {
        suspect_ = true;
    }
    return reply;
}

void Connection::closeInterface() {
    const std::lock_guard lock(ioMutex_);
    // alive_ drops even when no interface is selected and nothing else is closed.
    alive_ = false;
    if (const Backend* backend = backendFor(selected_.load())) {
        (this->*backend->close)();
    }
}

void Connection::closeSerialLocked() {
    unbind(mb_MB_TYPE_RTU);
    if (serial_ && serial_->isOpen()) {
        serial_->close();
    }
}

void Connection::closeTcpLocked() {
    unbind(mb_MB_TYPE_TCP);
    if (socket_) {
        try {
            socket_->close();
        } catch (const LinkError&) {
            // Ignored: the socket is dropped whatever close() said.
        }
    }
    // With the socket object gone, exchangeTcpLocked throws until a rescan makes a new one.
    socket_.reset();
}

bool Connection::checkInterfaceStatus() {
    const std::lock_guard lock(ioMutex_);
    const Backend* backend = backendFor(selected_.load());
    return backend != nullptr && (this->*backend->status)();
}

bool Connection::serialStatusLocked() {
    // An open port reports the liveness the last scan or exchange left; a missing or closed port
    // forces alive_ to false.
    if (serial_ && serial_->isOpen()) {
        return alive_;
    }
    alive_ = false;
    return false;
}

bool Connection::tcpStatusLocked() {
    // Any socket state but Closed counts as present.
    if (socket_ && socket_->state() != TcpSocket::State::Closed) {
        return alive_;
    }
    alive_ = false;
    return false;
}

// Unlike closeTcpLocked, the socket object stays and close() is called only on a socket not
// already Closed.
void Connection::closeSocketForSwitch() {
    const std::lock_guard lock(ioMutex_);
    unbind(mb_MB_TYPE_TCP);
    if (socket_ && socket_->state() != TcpSocket::State::Closed) {
        socket_->close();
    }
}

void Connection::closeSerialForSwitch() {
    const std::lock_guard lock(ioMutex_);
    unbind(mb_MB_TYPE_RTU);
    if (serial_ && serial_->isOpen()) {
        serial_->close();
    }
}

std::vector<PortInfo> Connection::ftdiPorts() const {
    // Returns a copy taken under ioMutex_, so it waits for any running exchange.
    const std::lock_guard lock(ioMutex_);
    return ftdiPorts_;
}

}  // namespace transport

#include "link/transport/connection.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "link/modbus.h"
#include "link/transport/errors.h"
#include "link/transport/libserialport_port.h"

namespace transport {

namespace {

using Clock = std::chrono::steady_clock;

// Owed RTU replies kept at most: older ones are forgotten first.
constexpr std::size_t kMostOwed = 16;
// The longest RTU frame.
constexpr std::size_t kLongestRtuFrame = 256;

// The length of the reply to an RTU request.
std::size_t rtuReplyBytes(std::span<const std::uint8_t> request) {
    if (request.size() < 6) return 0;
    return static_cast<std::size_t>(
        mb_MbClass::getResponseExpectedBytes(mb_MB_TYPE_RTU, request[1], (request[4] << 8) | request[5]));
}

// Whether the bytes are one whole RTU reply frame.
bool wholeRtuFrame(const Bytes& bytes) {
    const std::optional<std::size_t> length = mb::rtuReplyLength(bytes);
    return length && *length == bytes.size();
}

// Whether a TCP reply ended where its own header says: an exception reply is shorter than the
// reply asked for and still whole.
bool wholeTcpFrame(const Bytes& reply, std::size_t expectedBytes) {
    if (reply.size() == expectedBytes) {
        return true;
    }
    return reply.size() >= 8 && reply.size() == 6 + ((std::size_t{reply[4]} << 8U) | reply[5]);
}

}  // namespace

const Connection::Backend Connection::kSerial{mb_MB_TYPE_RTU, &Connection::rescanSerialLocked,
                                              &Connection::exchangeSerialLocked, &Connection::closeSerialLocked,
                                              &Connection::serialStatusLocked};
const Connection::Backend Connection::kTcp{mb_MB_TYPE_TCP, &Connection::scanEthSocketLocked,
                                           &Connection::exchangeTcpLocked, &Connection::closeTcpLocked,
                                           &Connection::tcpStatusLocked};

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
    if (const mb::Backend* backend = bound_.load()) {
        return mb::Framing(*backend);
    }
    return std::nullopt;
}

int Connection::framing() const {
    const mb::Backend* backend = bound_.load();
    return backend != nullptr ? backend->type : -1;
}

void Connection::unbind(int framing) {
    const mb::Backend* backend = bound_.load();
    if (backend != nullptr && backend->type == framing) {
        bound_.store(nullptr);
    }
}

void Connection::replyRejected() {
    const std::lock_guard lock(ioMutex_);
    suspect_ = true;
}

std::optional<PortInfo> firstFtdiPort(const std::vector<PortInfo>& ports) {
    for (const PortInfo& port : ports) {
        if (port.manufacturer && *port.manufacturer == "FTDI") {
            return port;
        }
    }
    return std::nullopt;
}

std::string UsbScanResult::text() const {
    switch (kind) {
        case Kind::Open: return "True";
        case Kind::Message: return message;
        case Kind::NotOpen: break;
    }
    return "False";
}

Connection::Connection(ConnectionSettings settings)
    : Connection(std::make_shared<LibSerialPortLister>(), std::make_shared<LibSerialPortOpener>(), settings) {}

Connection::Connection(std::shared_ptr<PortLister> lister, std::shared_ptr<SerialPortOpener> opener,
                       ConnectionSettings settings)
    : lister_(std::move(lister)), opener_(std::move(opener)), settings_(settings) {}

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
        unbind(mb_MB_TYPE_RTU);
        serial_ = opener_->open(ftdiPorts_.front().device, settings_.serial);
        serial_->setCancel(&cancel_);
        suspect_ = false;
        late_.clear();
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
        cancel_.sleepFor(settings_.socketPause);
    } catch (const CancelledError& e) {
        lastSocketError_ = e.what();
        return false;
    }

    std::string ip;
    long long port = 0;
    {
        const std::lock_guard lock(addressMutex_);
        ip = ip_;
        port = port_;
    }
    socket_ = std::make_unique<TcpSocket>(settings_.tcp);
    socket_->setCancel(&cancel_);
    suspect_ = false;
    const bool connected = socket_->connect(ip, port);
    lastSocketError_ = socket_->lastError();
    alive_ = connected;
    if (connected) {
        bind(&mb::backend(mb_MB_TYPE_TCP));
    }
    return connected;
}

bool Connection::rescanInterface() {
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
    if (!serial_->isOpen()) {
        return std::nullopt;
    }
    Bytes reply;
    try {
        if (!late_.owed.empty() && Clock::now() >= late_.until) {
            late_.clear();
        }
        reply = late_.owed.empty() ? plainSerialExchange(sendBuffer, expectedBytes)
                                   : lateAwareSerialExchange(sendBuffer, expectedBytes);
    } catch (const LinkError&) {
        suspect_ = true;
        throw;
    }
    alive_ = true;
    return reply;
}

// Nothing is owed: the request, then up to its reply's length under the read time-out.
Bytes Connection::plainSerialExchange(std::span<const std::uint8_t> frame, std::size_t expectedBytes) {
    if (suspect_) {
        // The rest of a broken reply may still be on its way: let the line go quiet.
        serial_->drainUntilQuiet(settings_.rtuQuiet, settings_.serial.readTimeout);
        suspect_ = false;
    }
    late_.clear();
    serial_->resetOutput();
    // Drops whatever came in before this request. Before the write, not after it: once the
    // request has left, the reply may be back before this thread runs again (a pty; a loaded
    // machine, and a USB adapter whose drain returns before the last byte is on the line), and
    // would be dropped with the rest. What comes after the write is the reply or an owed one.
    serial_->resetInput();
    serial_->write(frame);
    serial_->flush();
    const auto sent = Clock::now();
    Bytes reply = serial_->read(expectedBytes);
    if (reply.size() < expectedBytes) {
        // A short frame may be followed by the rest of itself; after silence or a part of a
        // reply, the reply is owed (whole frames are counted where they come).
        suspect_ = !reply.empty();
        if (!wholeRtuFrame(reply)) {
            owe(frame, sent, !reply.empty());
        }
    } else {
        serial_->resetInput();  // nothing but bytes beyond the reply
    }
    return reply;
}

struct Connection::Piece {
    enum class Kind { Frame, Partial, Garbage, Nothing };
    Kind kind = Kind::Nothing;
    Bytes bytes;
    Clock::time_point at;  // when it was whole
};

// The next piece of the line: a whole reply frame, what came of one by the deadline, bytes that
// cannot start a reply, or nothing by the deadline.
Connection::Piece Connection::nextPiece(Clock::time_point deadline) {
    Bytes& carry = late_.carry;
    for (;;) {
        const std::optional<std::size_t> length = mb::rtuReplyLength(carry);
        if (length && (*length == 0 || carry.size() >= *length)) {
            Piece piece;
            piece.at = Clock::now();
            if (*length == 0) {
                piece.kind = Piece::Kind::Garbage;
                piece.bytes = std::exchange(carry, {});
            } else {
                piece.kind = Piece::Kind::Frame;
                piece.bytes.assign(carry.begin(), carry.begin() + static_cast<std::ptrdiff_t>(*length));
                carry.erase(carry.begin(), carry.begin() + static_cast<std::ptrdiff_t>(*length));
            }
            return piece;
        }
        const Bytes more = serial_->readAvailable(kLongestRtuFrame, deadline);
        if (more.empty()) {
            Piece piece;
            piece.at = Clock::now();
            piece.kind = carry.empty() ? Piece::Kind::Nothing : Piece::Kind::Partial;
            piece.bytes = std::exchange(carry, {});
            return piece;
        }
        carry.insert(carry.end(), more.begin(), more.end());
    }
}

void Connection::owe(std::span<const std::uint8_t> frame, Clock::time_point sent, bool heard) {
    // One more read time-out after the time-out.
    const auto until = sent + 2 * settings_.serial.readTimeout;
    late_.until = late_.owed.empty() ? until : std::max(late_.until, until);
    late_.owed.emplace_back(frame.begin(), frame.end());
    if (late_.owed.size() > kMostOwed) {
        late_.owed.erase(late_.owed.begin());
    }
    late_.heard = late_.heard || heard;
}

// A reply that is not the one asked for came: the owed reply it can be is owed no more. False
// when it can be none of them.
bool Connection::dropOwedFor(const Bytes& reply) {
    late_.heard = true;
    const auto it = std::find_if(late_.owed.begin(), late_.owed.end(), [&](const Bytes& request) {
        return mb::rtuReplyAlike(reply, request, rtuReplyBytes(request));
    });
    if (it == late_.owed.end()) {
        return false;
    }
    late_.owed.erase(it);
    return true;
}

void Connection::sendSerial(std::span<const std::uint8_t> frame) {
    serial_->resetOutput();
    serial_->write(frame);
    serial_->flush();
}

// Replies are owed (see the class comment): what comes is read frame by frame and counted.
Bytes Connection::lateAwareSerialExchange(std::span<const std::uint8_t> frame, std::size_t expectedBytes) {
    if (suspect_) {
        // Bytes of a broken reply: dropped with the line's quiet, and that reply with them.
        late_.carry.clear();
        if (serial_->drainUntilQuiet(settings_.rtuQuiet, settings_.serial.readTimeout) > 0) {
            late_.owed.erase(late_.owed.begin());
            late_.heard = true;
        }
        suspect_ = false;
    }
    const auto alike = [&](const Bytes& request) { return mb::rtuRequestsAlike(request, frame); };
    const auto other = [&](const Bytes& request) {
        return alike(request) && !std::equal(request.begin(), request.end(), frame.begin(), frame.end());
    };
    const auto ours = [&](const Bytes& reply) { return mb::rtuReplyAlike(reply, frame, expectedBytes); };
    const auto forgetAlike = [&] { std::erase_if(late_.owed, alike); };

    // A reply came since the failure, so the rest of what is owed comes soon or not at all: it is
    // waited for before a request it could pass for goes out.
    if (late_.heard && std::any_of(late_.owed.begin(), late_.owed.end(), other)) {
        auto waiting = std::count_if(late_.owed.begin(), late_.owed.end(), alike);
        while (waiting > 0) {
            const Piece piece = nextPiece(late_.until);
            if (piece.kind == Piece::Kind::Nothing) {
                break;
            }
            if (piece.kind == Piece::Kind::Frame && ours(piece.bytes)) {
                late_.owed.erase(std::find_if(late_.owed.begin(), late_.owed.end(), alike));
                --waiting;
            } else if (piece.kind == Piece::Kind::Frame) {
                dropOwedFor(piece.bytes);
            } else {
                // A broken one: it and whatever follows it until the line is quiet.
                serial_->drainUntilQuiet(settings_.rtuQuiet, settings_.serial.readTimeout);
                late_.owed.erase(late_.owed.begin());
            }
            late_.heard = true;
        }
        if (waiting > 0 || late_.owed.empty()) {
            late_.clear();  // their time is over, or nothing is owed any more
        }
    }
    if (late_.owed.empty()) {
        return plainSerialExchange(frame, expectedBytes);
    }

    // Alike frames that may come before this request's reply: none when only this request's
    // own replies are owed, since any of them answers it.
    std::size_t before = 0;
    if (std::any_of(late_.owed.begin(), late_.owed.end(), other)) {
        before = static_cast<std::size_t>(std::count_if(late_.owed.begin(), late_.owed.end(), alike));
    }
    sendSerial(frame);
    auto sent = Clock::now();
    std::size_t seen = 0;
    bool askedAgain = false;
    for (;;) {
        // Once a frame may be ours, the owed ones' time is waited out: one after it is ours.
        const Clock::time_point deadline =
            seen > 0 ? std::max(sent + settings_.serial.readTimeout, late_.until) : sent + settings_.serial.readTimeout;
        const Piece piece = nextPiece(deadline);
        if (piece.kind == Piece::Kind::Frame && !ours(piece.bytes) && dropOwedFor(piece.bytes)) {
            continue;  // the late reply to another request
        }
        if (piece.kind == Piece::Kind::Frame && !ours(piece.bytes)) {
            return piece.bytes;  // this request's reply, broken: the check refuses it
        }
        if (piece.kind == Piece::Kind::Frame) {
            late_.heard = true;
            if (before == 0) {
                return piece.bytes;  // one of this request's replies: one of them is owed still
            }
            if (seen == before || piece.at >= late_.until) {
                forgetAlike();  // they have all come, or their time is over
                if (piece.at >= late_.until) {
                    late_.clear();
                }
                return piece.bytes;
            }
            ++seen;
            continue;
        }
        if (piece.kind == Piece::Kind::Nothing && seen > 0 && !askedAgain) {
            // Fewer frames came than were owed: none can be told for ours. Their time is over
            // now, so the same request again gets only this request's replies.
            late_.clear();
            owe(frame, sent, true);
            before = 0;
            seen = 0;
            askedAgain = true;
            sendSerial(frame);
            sent = Clock::now();
            continue;
        }
        // The time-out: silence, a part of a reply, or bytes that are no reply.
        if (piece.kind != Piece::Kind::Nothing) {
            suspect_ = true;
        }
        if (piece.bytes.size() < expectedBytes && !wholeRtuFrame(piece.bytes)) {
            owe(frame, sent, piece.kind != Piece::Kind::Nothing);
        }
        return piece.bytes;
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
        const bool connected = socket_->reconnect();
        lastSocketError_ = socket_->lastError();
        if (!connected) {
            cancel_.check();
            throw LinkError("Connection to the controller lost: " + lastSocketError_);
        }
        suspect_ = false;
    }
    Bytes reply;
    try {
        reply = socket_->exchange(sendBuffer);
    } catch (const TimeoutError&) {
        suspect_ = true;
        throw;
    } catch (const CancelledError&) {
        suspect_ = true;
        throw;
    }
    alive_ = true;
    if (!wholeTcpFrame(reply, expectedBytes)) {
        suspect_ = true;
    }
    return reply;
}

void Connection::closeInterface() {
    const std::lock_guard lock(ioMutex_);
    alive_ = false;
    if (const Backend* backend = backendFor(selected_.load())) {
        (this->*backend->close)();
    }
}

void Connection::closeSerialLocked() {
    unbind(mb_MB_TYPE_RTU);
    late_.clear();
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
    socket_.reset();
}

bool Connection::checkInterfaceStatus() {
    const std::lock_guard lock(ioMutex_);
    const Backend* backend = backendFor(selected_.load());
    return backend != nullptr && (this->*backend->status)();
}

bool Connection::serialStatusLocked() {
    if (serial_ && serial_->isOpen()) {
        return alive_;
    }
    alive_ = false;
    return false;
}

bool Connection::tcpStatusLocked() {
    if (socket_ && socket_->state() != TcpSocket::State::Closed) {
        return alive_;
    }
    alive_ = false;
    return false;
}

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
    const std::lock_guard lock(ioMutex_);
    return ftdiPorts_;
}

bool Connection::hasSerialPort() const {
    const std::lock_guard lock(ioMutex_);
    return serial_ != nullptr;
}

bool Connection::serialPortOpen() const {
    const std::lock_guard lock(ioMutex_);
    return serial_ && serial_->isOpen();
}

std::optional<TcpSocket::State> Connection::socketState() const {
    const std::lock_guard lock(ioMutex_);
    if (!socket_) {
        return std::nullopt;
    }
    return socket_->state();
}

std::string Connection::lastSocketError() const {
    const std::lock_guard lock(ioMutex_);
    return lastSocketError_;
}

}  // namespace transport

#pragma once
// The link to the controller: the FTDI serial port (Modbus RTU) or a TCP socket (Modbus TCP),
// whichever the connection panel has selected. No Tcl here: the transfer's worker thread calls
// these operations while the Tk thread keeps the selection and the address up to date.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/modbus.h"
#include "link/transport/cancel.h"
#include "link/transport/owed_replies.h"
#include "link/transport/serial_port.h"
#include "link/transport/tcp_client.h"

// Values of the panel's link choice.
inline constexpr int interface_USB_SERIAL = 1;
inline constexpr int interface_ETHERNET = 2;

namespace transport {

inline constexpr const char* kNoFtdiPortText = "No FTDI Serial Port Found";

// The first port whose USB manufacturer is exactly "FTDI" (case-sensitive, whole string), in
// the order given. A port without a manufacturer string never matches.
std::optional<PortInfo> firstFtdiPort(const std::vector<PortInfo>& ports);

// What scanUsbSerial answers: the port is open (true), the opened port does not report itself
// open (false), or a message for the operator.
struct UsbScanResult {
    enum class Kind { Open, NotOpen, Message };
    Kind kind = Kind::NotOpen;
    std::string message;

    bool isOpen() const { return kind == Kind::Open; }
    // Text for an error box: the message, or "True" / "False".
    std::string text() const;
};

struct ConnectionSettings {
    SerialSettings serial;                       // 9600 8N1, no flow control, 2 s read time-out
    TcpSettings tcp;                             // 3 s connect, send and receive time-out
    std::chrono::milliseconds socketPause{100};  // before a new socket is made
};

// All operations are safe to call from any thread; they take one lock, so an exchange, a scan
// and a close never overlap (a second caller waits for the running one, at most its time-out).
// cancel() takes no lock: it wakes whatever waits and makes the waiter leave at once.
// Raised errors are those of errors.h: a LinkError (or its TimeoutError, SerialError and
// CancelledError), and over RTU an UnsettledError.
//
// A reply that comes after its exchange ended answers no later request: over TCP always, over
// RTU as promised below.
// TCP: every request carries a transaction identifier of its own (nextTransaction) and only a
// reply that echoes it is taken; after a time-out, a short reply, a cancel or a rejected reply
// (replyRejected) the next exchange goes out on a fresh connection to the same address.
// RTU: replies carry nothing that ties them to their request; the book of owed replies
// (owed_replies.h) says which frame answers which request, and the exchange follows it. What that
// promises, and what it does not, owed_replies.h states (the README in the same words).
class Connection {
public:
    // Production: libserialport for listing and opening ports. `marker`: the application's read
    // that shows where an RTU line stands (its identity read); the link knows no register.
    explicit Connection(MarkerRead marker, ConnectionSettings settings = {});
    Connection(std::shared_ptr<PortLister> lister, std::shared_ptr<SerialPortOpener> opener, MarkerRead marker,
               ConnectionSettings settings = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Copies of the panel's choice and Ethernet fields, written on the Tk thread.
    void setSelected(int selected);
    int selected() const;
    void setEthAddress(std::string ipv4, long long port);
    std::string ethIp() const;
    long long ethPort() const;

    // Finds the first FTDI port and opens it (closing the port of an earlier scan first).
    // Listing and opening errors come back as message texts, never raised.
    UsbScanResult scanUsbSerial();
    // Closes any socket, pauses, connects to the address copy. False on any failure.
    bool scanEthSocket();
    // Scans the selected transport again. True only when it is open afterwards.
    bool rescanInterface();
    // Sends one frame and returns the reply: on the serial link the reply frame the book of owed
    // replies took, or up to expectedBytes bytes that came instead (none when nothing came); on
    // TCP the reply frame with the request's transaction identifier. nullopt when the serial link is selected and its
    // port is closed. Raises LinkError for any failure of the port or socket; TimeoutError when a TCP reply does not
    // come; UnsettledError when an RTU line cannot be settled (written to the diagnostic log too).
    std::optional<Bytes> SendAndReceive(std::span<const std::uint8_t> sendBuffer, std::size_t expectedBytes);
    // Closes the selected transport. A serial close error is raised; a socket's is ignored.
    void closeInterface();

    // Wakes a blocked connect, send, receive or pause on either transport at once, without
    // waiting for the running operation; from then on every exchange, rescan and pause fails at
    // once with CancelledError (scans answer false or "cancelled") until resetCancel(). Safe from
    // any thread, at any time.
    void cancel() { cancel_.raise(); }
    void resetCancel() { cancel_.clear(); }
    bool cancelled() const { return cancel_.raised(); }
    // A pause between exchanges that a cancel cuts short (CancelledError).
    void pause(std::chrono::milliseconds duration) const { cancel_.sleepFor(duration); }

    // The caller's check rejected the last reply. TCP: the reply may be followed by the rest of
    // itself or be an earlier one, so the connection is marked suspect and the next exchange goes
    // out on a fresh connection to the same address. RTU: nothing; the book of owed replies takes
    // only whole frames of the controller with a sound CRC that fit an owed request, so nothing of
    // a refused reply is left to clean.
    void replyRejected();
    // The transaction identifier of the next Modbus TCP request: one more each time.
    std::uint16_t nextTransaction() { return ++transaction_; }
    // The framing bound to this connection when its transport opened (Modbus RTU for the serial
    // port, Modbus TCP for the socket), as a libmodbus context is bound to its backend once;
    // nothing while no transport is open. Every request on the link is framed through it.
    std::optional<mb::Framing> boundFraming() const;
    // Its type: mb_MB_TYPE_RTU or mb_MB_TYPE_TCP, -1 when none is bound.
    int framing() const;
    // Whether the selected transport is open and believed alive.
    bool checkInterfaceStatus();

    // The radio switch closes the transport that is left; the object stays.
    void closeSocketForSwitch();  // raises LinkError with the OS text when close() fails
    void closeSerialForSwitch();  // raises SerialError when the library's close fails

    std::vector<PortInfo> ftdiPorts() const;
    bool MbConnAlive() const { return alive_.load(); }

private:
    // One transport: its scan, exchange, close and status, chosen once per operation from the
    // selection (nullptr for a selection that is neither).
    struct Backend {
        int framing;
        bool (Connection::*rescan)();
        std::optional<Bytes> (Connection::*exchange)(std::span<const std::uint8_t>, std::size_t);
        void (Connection::*close)();
        bool (Connection::*status)();
    };
    static const Backend* backendFor(int selected);
    static const Backend kSerial;
    static const Backend kTcp;

    UsbScanResult scanUsbSerialLocked();
    bool scanEthSocketLocked();
    bool rescanSerialLocked();
    std::optional<Bytes> exchangeSerialLocked(std::span<const std::uint8_t> frame, std::size_t expectedBytes);
    std::optional<Bytes> exchangeTcpLocked(std::span<const std::uint8_t> frame, std::size_t expectedBytes);
    void closeSerialLocked();
    void closeTcpLocked();
    bool serialStatusLocked();
    bool tcpStatusLocked();

    std::shared_ptr<PortLister> lister_;
    std::shared_ptr<SerialPortOpener> opener_;
    ConnectionSettings settings_;

    // Binds (or, with nullptr, unbinds) the framing; under ioMutex_.
    void bind(const mb::Backend* backend) { bound_.store(backend); }
    void unbind(int framing);

    std::atomic<int> selected_{interface_USB_SERIAL};
    std::atomic<const mb::Backend*> bound_{nullptr};
    std::atomic<bool> alive_{false};
    mutable std::mutex addressMutex_;
    std::string ip_;
    long long port_ = 502;

    CancelSignal cancel_;

    std::atomic<std::uint16_t> transaction_{0};

    mutable std::mutex ioMutex_;  // guards everything below
    bool suspect_ = false;        // TCP: the last exchange failed, a fresh connection for the next
    OwedReplies owed_;            // RTU
    std::unique_ptr<SerialPort> serial_;
    std::unique_ptr<TcpSocket> socket_;
    std::vector<PortInfo> ftdiPorts_;
};

}  // namespace transport

// The controller simulator: the controller's register map served by libmodbus over Modbus TCP
// (unit 7 only) and Modbus RTU (slave 55, on a pty), with a request log and fault switches.
// Thread-safe: the servers run on their own threads, tests set registers and faults and read
// the log from theirs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sim {

// The register map (0-based register addresses).
inline constexpr int kUnitId = 7;
inline constexpr int kRtuSlave = 55;
inline constexpr int kIdentityAddr = 125;  // input: model (4 registers) + serial number (11)
inline constexpr int kIdentityRegs = 15;
inline constexpr int kFirmwareAddr = 688;  // input: firmware text, 10 bytes
inline constexpr int kFallbackFirmwareAddr = 596;
inline constexpr int kFirmwareRegs = 5;
inline constexpr int kProgramStep = 113;  // holding: program p at 113 * p
inline constexpr int kProgramRegs = 99;
inline constexpr int kPrograms = 64;
inline constexpr int kSettingsAddr = 7232;  // holding: 7232..7247
inline constexpr int kSettingsRegs = 16;
inline constexpr int kPasscodeAddr = 7235;
inline constexpr int kPasscodeEnableAddr = 7236;
inline constexpr int kSequenceAddr = 7278;  // holding: sequence s at 7278 + 48 * s
inline constexpr int kSequenceStep = 48;
inline constexpr int kSequenceRegs = 32;
inline constexpr int kSequences = 8;
inline constexpr int kHoldingRegs = kSequenceAddr + kSequenceStep * kSequences;  // 7662
inline constexpr int kInputRegs = 700;

// A firmware text of the supported series ("xx.00.14" to "xx.00.19"), NUL padded to 10 bytes.
inline constexpr std::string_view kDefaultFirmware{"01.00.15\0\0", 10};

enum class Fault {
    Silence,         // no reply at all
    BadCrc,          // RTU: the CRC is damaged; TCP: the last byte is damaged
    WrongSlave,      // RTU: slave 56 answers; TCP: unit 8 (CRC and header otherwise sound)
    WrongFunction,   // the reply carries another function code (CRC sound)
    Exception,       // a Modbus exception reply (FaultPlan::exceptionCode); the request is not applied
    ShortReply,      // the reply without its last byte
    SplitReply,      // the reply in two parts (two TCP segments), FaultPlan::splitDelay apart,
                     // or the second held back (FaultPlan::holdRest)
    DropConnection,  // TCP: the connection is closed instead of replying; RTU: silence
    LateReply,       // the whole reply held back: a controller that answers after the time-out
    DoubleReply,     // the reply sent at once, and a copy of it held back (a gateway that repeats)
    SlowReply,       // the whole reply after FaultPlan::delay, later requests waiting their turn
                     // (in a test, only where the verdict holds whenever it comes: a test holds
                     // a reply back instead of racing a timer)
    NoiseFirst,      // RTU: bytes that look like an exception of the request's function, with a bad
                     // CRC, then after FaultPlan::splitDelay the reply (as above)
};

std::string_view faultName(Fault f);

// A fault for the next matching requests.
struct FaultPlan {
    Fault fault = Fault::Silence;
    int times = 1;                   // matching requests it applies to
    int function = 0;                // only requests of this function code (0: any)
    int address = -1;                // only requests that start at this register (-1: any)
    int skip = 0;                    // matching requests answered normally first
    std::uint8_t exceptionCode = 4;  // Exception: 4 is "server device failure"
    std::size_t splitAt = 0;         // SplitReply: bytes in the first part (0: half)
    std::chrono::milliseconds splitDelay{50};
    std::chrono::milliseconds delay{2500};  // SlowReply
    // SplitReply: the second part is held back instead of waiting splitDelay.
    bool holdRest = false;
    // Held-back bytes (the rest of a split reply, a late reply, a copy) go out when
    // releaseHeldReply() is called or when the next request arrives on that line, whichever comes
    // first, and always before the reply to that request: a test decides when they come without
    // racing a timer. Meanwhile the serving thread answers nothing else.
    // LateReply only: the replies to the next requests overtake it, and it goes out only when
    // releaseHeldReply() is called (a controller that answers out of order).
    bool overtaken = false;
};

enum class Link { Tcp, Rtu };

struct LoggedRequest {
    Link link = Link::Tcp;
    int unit = 0;  // TCP unit identifier or RTU slave address
    int function = 0;
    int address = 0;
    int count = 0;                    // registers/coils asked for or written (1 for function 6)
    std::vector<std::uint16_t> data;  // register values written (functions 6 and 16)
    std::vector<std::uint8_t> frame;  // the request as it arrived
    std::chrono::steady_clock::time_point time;
    bool answered = false;       // a reply (possibly faulty) was sent
    std::optional<Fault> fault;  // the fault applied to it
};

class Simulator {
public:
    Simulator();  // the default controller (see resetRegisters)
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Modbus TCP on 127.0.0.1; port 0 picks a free one. Returns the port.
    int startTcp(int port = 0);
    // Modbus RTU on a pty of its own; returns the path the tool opens (raw, 8N1).
    std::string startRtuPty();
    // Modbus RTU on an existing terminal (e.g. one end of a socat pty pair), set raw 9600 8N1.
    void startRtuDevice(const std::string& path);
    void stop();
    int tcpPort() const { return tcpPort_; }
    std::string rtuPath() const { return rtuPath_; }

    // Registers.
    void resetRegisters();
    std::uint16_t holding(int addr) const;
    std::vector<std::uint16_t> holdings(int addr, int count) const;
    void setHolding(int addr, std::uint16_t value);
    void setHoldings(int addr, std::span<const std::uint16_t> values);
    std::uint16_t input(int addr) const;
    void setInput(int addr, std::uint16_t value);
    // Text in input registers: one byte per character, high byte first, NUL padded.
    void setInputText(int addr, int registers, std::string_view text);
    void setIdentity(std::string_view model, std::string_view serial);  // 8 + 22 bytes
    void setFirmware(std::string_view text);                            // at 688
    void setFallbackFirmware(std::string_view text);                    // at 596
    void setPasscode(std::uint16_t value, std::uint16_t enable);
    std::vector<std::uint16_t> program(int p) const;   // the 99 registers of program p (0..63)
    std::vector<std::uint16_t> sequence(int s) const;  // the 32 registers of sequence s (0..7)
    std::vector<std::uint16_t> settings() const;       // 7232..7247

    // Faults.
    void inject(const FaultPlan& plan);
    void inject(Fault fault, int times = 1) { inject(FaultPlan{.fault = fault, .times = times}); }
    void clearFaults();
    std::size_t pendingFaults() const;
    // The next n TCP connections are reset as soon as they are accepted.
    void refuseConnections(int n);
    // Sends what is held back (see FaultPlan) and returns when it is written: at once when it
    // went out already, on the next request. False when nothing was held within the limit.
    bool releaseHeldReply(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Whether bytes are held back now.
    bool holding() const;
    // After the next reply that carries register 7235, the passcode becomes newValue.
    void changePasscodeAfterRead(std::uint16_t newValue);

    // Log.
    std::vector<LoggedRequest> log() const;
    std::size_t requestCount() const;
    void clearLog();
    bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;
    int connectionsAccepted() const;
    int connectionsRefused() const;
    int framingErrors() const;  // requests libmodbus or the header check rejected
    void setVerbose(bool on);   // print every request on standard output

private:
    struct Endpoint;
    void serveTcp();
    void serveRtu();
    // One request received by libmodbus: log, filter, fault, reply. Returns false when the
    // connection must be closed.
    bool handle(Endpoint& ep, int fd, const std::uint8_t* req, int len);
    std::vector<std::uint8_t> capture(Endpoint& ep, int fd, const std::uint8_t* req, int len,
                                      std::optional<std::uint8_t> exceptionCode);
    void sendReply(Link link, int fd, std::vector<std::uint8_t> bytes, const std::optional<FaultPlan>& fault);
    // Sends `now` (holding already), waits until releaseHeldReply(), the next request on fd, or
    // stop(); then sends `held` (not on stop).
    void sendHeld(Link link, int fd, std::span<const std::uint8_t> now, std::span<const std::uint8_t> held);
    std::optional<FaultPlan> takeFault(int function, int address);
    void countFramingError();

    mutable std::mutex mutex_;
    mutable std::condition_variable logChanged_;
    // Held-back bytes: their own lock, as the serving thread waits. Releasing: the release
    // pipe has its byte. Sent: out, not yet seen by releaseHeldReply().
    enum class Held { None, Waiting, Releasing, Sent };
    mutable std::mutex holdMutex_;
    std::condition_variable holdChanged_;
    // A late reply that later replies overtake (FaultPlan::overtaken), under holdMutex_; it is
    // sent by releaseHeldReply() on the caller's thread, so writes to a line take writeMutex_.
    struct Overtaken {
        Link link;
        int fd;
        std::vector<std::uint8_t> bytes;
    };
    std::optional<Overtaken> overtaken_;
    std::mutex writeMutex_;
    void send(Link link, int fd, std::span<const std::uint8_t> bytes);
    int releaseRead_ = -1;
    int releaseWrite_ = -1;
    Held held_ = Held::None;
    void* mapping_ = nullptr;  // modbus_mapping_t, guarded by mutex_
    std::deque<FaultPlan> faults_;
    std::vector<LoggedRequest> log_;
    int refuseLeft_ = 0;
    int accepted_ = 0;
    int refused_ = 0;
    int framingErrors_ = 0;
    std::optional<std::uint16_t> passcodeAfterRead_;
    bool verbose_ = false;

    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int listenFd_ = -1;
    int tcpPort_ = 0;
    int rtuFd_ = -1;      // the end the simulator serves
    int rtuKeepFd_ = -1;  // own pty: the tool's end, kept open so the pty never hangs up
    std::string rtuPath_;
    std::thread tcpThread_;
    std::thread rtuThread_;
};

}  // namespace sim

#pragma once
// A serial line between the tool's pty and the simulator's, with a controller's turnaround
// time, and switches for what a real line can do: bytes already waiting, bytes after a reply,
// an adapter pulled out.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace linktest {

class PtyRelay {
 public:
  // toolMaster: the pty master the tool opened (through libserialport).
  PtyRelay(int toolMaster, std::chrono::milliseconds turnaround);
  ~PtyRelay();
  PtyRelay(const PtyRelay&) = delete;
  PtyRelay& operator=(const PtyRelay&) = delete;

  // The terminal the simulator serves on.
  const std::string& simulatorPath() const { return simPath_; }

  // Bytes the tool finds waiting before its next request (returns once they are there).
  void injectToTool(const std::vector<std::uint8_t>& bytes);
  // Waits until at least count bytes wait unread on the tool's side (a pty hands bytes on
  // asynchronously); false when they do not come within the limit.
  bool waitForToolInput(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30));
  // Bytes sent right behind the next reply.
  void appendAfterReply(std::vector<std::uint8_t> bytes);
  // The adapter is pulled: the tool's side of the line goes away.
  void hangUp();

 private:
  void run();
  void stopThread();

  int toolMaster_ = -1;  // the tool's own descriptor (only asked how much waits on it)
  int toolSide_ = -1;    // slave of the tool's master
  int simMaster_ = -1;
  int simSlave_ = -1;
  int wake_[2] = {-1, -1};
  std::string simPath_;
  std::chrono::milliseconds turnaround_;
  std::mutex mutex_;
  std::vector<std::uint8_t> append_;
  std::thread thread_;
};

}  // namespace linktest

#include "link/transport/connection.h"

#include <thread>

#include "link/transport/errors.h"
#include "link/transport/libserialport_port.h"

namespace transport {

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
    case Kind::Open:
      return "True";
    case Kind::Message:
      return message;
    case Kind::NotOpen:
      break;
  }
  return "False";
}

Connection::Connection(ConnectionSettings settings)
    : Connection(std::make_shared<LibSerialPortLister>(), std::make_shared<LibSerialPortOpener>(),
                 settings) {}

Connection::Connection(std::shared_ptr<PortLister> lister,
                       std::shared_ptr<SerialPortOpener> opener, ConnectionSettings settings)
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
    serial_ = opener_->open(ftdiPorts_.front().device, settings_.serial);
    if (serial_->isOpen()) {
      alive_ = true;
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
  std::this_thread::sleep_for(settings_.socketPause);

  std::string ip;
  long long port = 0;
  {
    const std::lock_guard lock(addressMutex_);
    ip = ip_;
    port = port_;
  }
  socket_ = std::make_unique<TcpSocket>(settings_.tcp);
  const bool connected = socket_->connect(ip, port);
  lastSocketError_ = socket_->lastError();
  alive_ = connected;
  return connected;
}

bool Connection::rescanInterface() {
  const std::lock_guard lock(ioMutex_);
  const int chosen = selected_.load();
  if (chosen == interface_USB_SERIAL) {
    return scanUsbSerialLocked().isOpen();
  }
  if (chosen == interface_ETHERNET) {
    return scanEthSocketLocked();
  }
  return false;
}

std::optional<Bytes> Connection::SendAndReceive(std::span<const std::uint8_t> sendBuffer,
                                                std::size_t expectedBytes) {
  const std::lock_guard lock(ioMutex_);
  const int chosen = selected_.load();
  if (chosen == interface_USB_SERIAL) {
    if (!serial_) {
      throw LinkError("No serial port has been opened");
    }
    if (!serial_->isOpen()) {
      return std::nullopt;
    }
    serial_->resetOutput();
    serial_->write(sendBuffer);
    serial_->flush();
    // Drops whatever came in before the request had left, e.g. a late answer to an earlier one.
    serial_->resetInput();
    Bytes reply = serial_->read(expectedBytes);
    serial_->resetInput();
    alive_ = true;
    return reply;
  }
  if (chosen == interface_ETHERNET) {
    if (!socket_) {
      throw LinkError("No connection to the controller has been made");
    }
    Bytes reply = socket_->exchange(sendBuffer, expectedBytes);
    alive_ = true;
    return reply;
  }
  return std::nullopt;
}

void Connection::closeInterface() {
  const std::lock_guard lock(ioMutex_);
  alive_ = false;
  const int chosen = selected_.load();
  if (chosen == interface_USB_SERIAL) {
    if (serial_ && serial_->isOpen()) {
      serial_->close();
    }
  } else if (chosen == interface_ETHERNET) {
    if (socket_) {
      try {
        socket_->close();
      } catch (const LinkError&) {
        // Ignored: the socket is dropped whatever close() said.
      }
    }
    socket_.reset();
  }
}

bool Connection::checkInterfaceStatus() {
  const std::lock_guard lock(ioMutex_);
  const int chosen = selected_.load();
  if (chosen == interface_USB_SERIAL) {
    if (serial_ && serial_->isOpen()) {
      return alive_;
    }
    alive_ = false;
    return false;
  }
  if (chosen == interface_ETHERNET) {
    if (socket_ && socket_->state() != TcpSocket::State::Closed) {
      return alive_;
    }
    alive_ = false;
    return false;
  }
  return false;
}

void Connection::closeSocketForSwitch() {
  const std::lock_guard lock(ioMutex_);
  if (socket_ && socket_->state() != TcpSocket::State::Closed) {
    socket_->close();
  }
}

void Connection::closeSerialForSwitch() {
  const std::lock_guard lock(ioMutex_);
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

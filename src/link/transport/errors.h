#pragma once
// Errors raised by the transports. Every one of them means the link can no longer be trusted:
// the shell and the transfer treat any LinkError from an exchange as a lost link.

#include <stdexcept>
#include <string>

namespace transport {

class LinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No reply (or no room to send) within the socket time-out. Text: "timed out".
class TimeoutError : public LinkError {
public:
    using LinkError::LinkError;
};

// An error of the serial-port library; its text is the library's (with the device name).
class SerialError : public LinkError {
public:
    using LinkError::LinkError;
};

}  // namespace transport

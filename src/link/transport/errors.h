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

// An RTU exchange that could not learn where the line stands: a reply of an earlier request may
// still come and pass for this request's, and the read that would show it went unanswered. The
// port works; the request was not taken (nor, mostly, sent). Not a lost link: the exchange fails
// as a try does, and connecting again (its identity read) settles the line.
class UnsettledError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace transport

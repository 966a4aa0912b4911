#pragma once
// Errors raised by the transports, and what each means. The register exchange (exchange.h)
// turns each into its Failure, and the retry rule (retry.h) acts on that:
//   LinkError       a lost link: the port or socket failed, or none is open ("link lost"). A
//                   transfer opens the link again and sends the request again (Connect does
//                   not); what that does not mend, the shell and the transfer report as a lost
//                   link.
//   TimeoutError    a time-out, TCP only: no reply within the socket time-out ("no reply"). The
//                   connection may hold the rest of a late frame, so the next request goes out
//                   on a fresh one, and the retry rule treats it as a lost link.
//   SerialError     a lost link on the serial port, with the library's text.
//   CancelledError  cancelled (link/transport/cancel.h): Connection::cancel() was called, as
//                   the tool closing mid-transfer does ("cancelled"). Not a lost link: nothing
//                   is tried again, and the transfer ends without a box.
//   UnsettledError  RTU, a line not settled ("line not settled"): the request was not taken.
//                   Not a lost link: the try fails as one without a reply does (see below).
//   ExchangeOverrun RTU, an UnsettledError: the exchange ran past its bound (owed_replies.h,
//                   "Bounds") without an answer, and fails as a try does.
// The first four are LinkErrors (a catch of LinkError takes a time-out and a cancel too: catch
// those first); UnsettledError is not.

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
// port works; no reply was taken (the request may have gone out, when a frame that could also be
// another request's came first). Not a lost link: the exchange fails as a try does, and connecting
// again (its identity read) settles the line.
class UnsettledError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An RTU exchange that ran past the bound of its book without an answer: what kept it comes without
// end, or for longer than the bound allows (a controller at work on a long queue, a line that never
// falls quiet), or the book broke its rules. The try fails as one without a reply does.
class ExchangeOverrun : public UnsettledError {
public:
    using UnsettledError::UnsettledError;
};

}  // namespace transport

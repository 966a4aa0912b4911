#pragma once
// The one Tcl/Tk interpreter of the process and safe calls into it.
// call({"grid", path, "-row", 3}) runs Tcl_EvalObjv with one Tcl_Obj per word; no text is ever
// parsed as a script. Every call checks that it runs on the thread that created the interpreter
// (see tk::MainThread::assertMainThread).

#include "tk/obj.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tk {

// A Tcl error: what() is Tcl's result text.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, std::string errorInfo = {})
        : std::runtime_error(message), errorInfo_(std::move(errorInfo)) {}
    const std::string& errorInfo() const { return errorInfo_; }

private:
    std::string errorInfo_;
};

// Tcl or Tk touched from a thread other than the interpreter's own.
class WrongThread : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Interp {
public:
    enum class Mode { Tk, TclOnly };

    // Tcl_FindExecutable first (once per process), then the interpreter with UTF-8 as the
    // system encoding, Tcl_Init and, in Tk mode, Tk_Init. Throws tk::Error when Tk cannot
    // start (no display). Only one Interp may live at a time; it becomes Interp::current().
    explicit Interp(Mode mode = Mode::Tk, const char* argv0 = nullptr);
    ~Interp();
    Interp(const Interp&) = delete;
    Interp& operator=(const Interp&) = delete;

    // The live interpreter; throws tk::Error when there is none.
    static Interp& current();
    static Interp* currentOrNull();

    // Runs one command; throws tk::Error on TCL_ERROR. The result is returned as an object.
    Obj call(std::initializer_list<Word> words);
    Obj call(const std::vector<Word>& words);
    std::string callText(std::initializer_list<Word> words);
    std::string callText(const std::vector<Word>& words);
    // The result read as a whole decimal number (our strict parser, never Tcl's);
    // throws tk::Error when it is not one.
    long long callInt(std::initializer_list<Word> words);
    long long callInt(const std::vector<Word>& words);
    // Runs one command whose words are objects the caller made already. A caller that makes
    // many items keeps its constant words, and with them what Tcl and Tk cache on them (the
    // command, option names, a colour).
    Obj callObjv(int count, Tcl_Obj* const* objv);

    // Processes every pending event ("update").
    void update();
    // Whether Tk still has its main window: false in Tcl-only mode and once "." is destroyed
    // (the application closed), when every Tk command fails. Leaves the interpreter's result alone.
    bool tkAlive() const;
    Tcl_Interp* raw() const { return interp_; }
    std::thread::id ownerThread() const { return owner_; }

    // Replaces the handler of background errors (errors in bindings, timers, commands run
    // from the event loop, and exceptions that our command trampolines turned into errors).
    // An empty function restores Tk's default handler. Returns the handler it replaced (empty:
    // Tk's default), so that a caller can put it back.
    using BackgroundErrorHandler = std::function<void(const std::string& message)>;
    BackgroundErrorHandler setBackgroundErrorHandler(BackgroundErrorHandler handler);

private:
    Obj run(int count, Tcl_Obj* const* objv);

    Tcl_Interp* interp_ = nullptr;
    Mode mode_;
    std::thread::id owner_;
    struct BgHandler;
    std::unique_ptr<BgHandler> bgHandler_;
};

// The same on Interp::current().
Obj call(std::initializer_list<Word> words);
Obj call(const std::vector<Word>& words);
std::string callText(std::initializer_list<Word> words);
std::string callText(const std::vector<Word>& words);
long long callInt(std::initializer_list<Word> words);
long long callInt(const std::vector<Word>& words);
Obj callObjv(int count, Tcl_Obj* const* objv);
void update();
Interp::BackgroundErrorHandler setBackgroundErrorHandler(Interp::BackgroundErrorHandler handler);

// Hands a message to the background-error handler (at idle time), as Tcl does for an error in
// a timer or binding. For failures in C++ code that runs from the event loop.
void reportBackgroundError(const std::string& message);

}  // namespace tk

/*
 * Turns C++ callables into Tcl object commands, manages their lifetime, and edits Tk bindings to
 * add or remove calls to them. Command::create builds a shared Impl holding the interpreter, a
 * generated name and the callable, then registers trampoline with the raw Impl pointer as client
 * data. trampoline turns the words into text, runs the callable, and maps exceptions to TCL_BREAK
 * or TCL_ERROR. Tcl's delete callback clears the token, so reset and the destructor delete only a
 * command that Tcl still holds, and only while its interpreter is current.
 */
#include "tk/command.h"

#include "tk/interp.h"
#include "tk/lifetime.h"
#include "tk/main_thread.h"
#include "values/exception_text.h"

#include <atomic>
#include <exception>

namespace tk {

// Must be owned by a shared_ptr, which create's make_shared ensures, because trampoline calls
// shared_from_this.
struct Command::Impl : std::enable_shared_from_this<Command::Impl> {
    Tcl_Interp* interp = nullptr;
    Tcl_Command token = nullptr;  // nullptr once Tcl deleted the command
    std::string name;
    Fn fn;
};

namespace {

// The suffix keeps names unique even when two commands share a stem.
std::atomic<unsigned long> g_commandCounter{0};

// A Tcl call "zephrin_cmd3 a b" gives objc 3 and args {"a", "b"}: the command name objv[0] is
// dropped.
int trampoline(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    // Keeps the callable alive even when it destroys its own Command while running.
    std::shared_ptr<Command::Impl> keep = static_cast<Command::Impl*>(data)->shared_from_this();
    try {
        Args args;
        args.reserve(static_cast<size_t>(objc > 0 ? objc - 1 : 0));
        for (int i = 1; i < objc; ++i) args.push_back(toText(objv[i]));
        std::string result = keep->fn(args);
        Tcl_SetObjResult(interp, newTextObj(result));
        return TCL_OK;
    } catch (const Break&) {
        return TCL_BREAK;
    } catch (...) {
        // Any other exception, including one not derived from std::exception, becomes the
        // command's error text.
        Tcl_SetObjResult(interp, newTextObj(values::exceptionText(std::current_exception())));
    }
    return TCL_ERROR;
}

// Tcl calls this when it deletes the command itself (rename, interpreter deletion); clearing the
// token stops destroyImpl from deleting it again.
void deleted(ClientData data) { static_cast<Command::Impl*>(data)->token = nullptr; }

void destroyImpl(Command::Impl& impl) {
    // No token means Tcl already deleted the command; an interpreter that is not the current live
    // one holds nothing to delete.
    if (!impl.token || !detail::interpAlive(impl.interp)) return;
    // Aborts rather than throws because this runs from the destructor.
    detail::requireOwnerThreadOrAbort("tk::Command " + impl.name + " destroyed");
    Tcl_Command token = impl.token;
    impl.token = nullptr;
    Tcl_DeleteCommandFromToken(impl.interp, token);
}

// A command name made of letters, digits and '_' only.
std::string commandName(std::string_view stem) {
    std::string name = "zephrin_";
    for (char c : stem) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') name.push_back(c);
    }
    // Stem "ask-Integer!" with the counter at 6 gives "zephrin_askInteger7".
    name += std::to_string(++g_commandCounter);
    return name;
}

}  // namespace

void Command::create(Fn fn, std::string_view stem) {
    MainThread::assertMainThread();
    Interp& interp = Interp::current();
    auto impl = std::make_shared<Impl>();
    impl->interp = interp.raw();
    impl->name = commandName(stem);
    impl->fn = std::move(fn);
    impl->token = Tcl_CreateObjCommand(impl->interp, impl->name.c_str(), trampoline, impl.get(), deleted);
    impl_ = std::move(impl);
}

Command::Command(Command&& other) noexcept : impl_(std::move(other.impl_)) {}

Command& Command::operator=(Command&& other) noexcept {
    if (this != &other) {
        // The command this object held is deleted before it takes over the other's.
        reset();
        impl_ = std::move(other.impl_);
    }
    return *this;
}

Command::~Command() { reset(); }

void Command::reset() {
    if (!impl_) return;
    destroyImpl(*impl_);
    impl_.reset();
}

const std::string& Command::name() const {
    // A static, so the returned reference stays valid even for an empty Command.
    static const std::string empty;
    return impl_ ? impl_->name : empty;
}

Obj Command::callback(std::initializer_list<Word> extraArgs) const { return callback(std::vector<Word>(extraArgs)); }

Obj Command::callback(const std::vector<Word>& extraArgs) const {
    if (!impl_) throw Error("callback of an empty command");
    std::vector<Word> words;
    words.reserve(extraArgs.size() + 1);
    words.emplace_back(impl_->name);
    for (const Word& w : extraArgs) words.push_back(w);
    return list(words);
}

namespace {

// "%W" passes; "%%" and three-character words such as "%ab" do not.
bool isPercentCode(const std::string& word) { return word.size() == 2 && word[0] == '%' && word[1] != '%'; }

// "50%" becomes "50%%", which Tk's substitution turns back into "50%".
std::string escapePercents(const std::string& word) {
    std::string out;
    for (char c : word) {
        out.push_back(c);
        if (c == '%') out.push_back('%');
    }
    return out;
}

// The first element of a script line when it is a list, else "".
std::string firstWord(const std::string& line) {
    Obj obj = Obj::fromText(line);
    TclSize count = 0;
    Tcl_Obj** items = nullptr;
    // A null interpreter leaves no error in any result; a line that is not a list gives "".
    if (Tcl_ListObjGetElements(nullptr, obj.get(), &count, &items) != TCL_OK || count == 0) return {};
    return toText(items[0]);
}

}  // namespace

void bindAdd(std::string_view tag, std::string_view sequence, const Command& command,
             std::initializer_list<Word> substitutions) {
    std::vector<Word> words;
    words.emplace_back(command.name());
    for (const Word& w : substitutions) {
        std::string text = w.obj().text();
        words.emplace_back(isPercentCode(text) ? text : escapePercents(text));
    }
    // The "+" form makes Tk append this script to the existing one instead of replacing it.
    std::string script = "+";
    script += list(words).text();
    call({"bind", tag, sequence, script});
}

void bindRemove(std::string_view tag, std::string_view sequence, const Command& command) {
    if (!command.valid()) return;
    const std::string script = callText({"bind", tag, sequence});
    std::string kept;
    std::string line;  // one whole command: a braced word may hold line breaks
    bool removed = false;
    size_t start = 0;
    // "<=" also handles the piece after the last newline; start reaches size + 1 and the loop
    // ends.
    while (start <= script.size()) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        if (!line.empty()) line.push_back('\n');
        line += script.substr(start, end - start);
        start = end + 1;
        // An unfinished command (an open brace) keeps taking lines; at the end of the script the
        // rest is handled as it stands.
        if (start <= script.size() && !Tcl_CommandComplete(line.c_str())) continue;
        // Every command whose first word is this name is dropped, so repeated bindAdd calls are
        // all undone.
        if (firstWord(line) == command.name()) {
            removed = true;
        } else if (!line.empty()) {
            if (!kept.empty()) kept.push_back('\n');
            kept += line;
        }
        line.clear();
    }
    // The binding is rewritten only when something was dropped.
    if (removed) call({"bind", tag, sequence, kept});
}

}  // namespace tk

#pragma once
// C++ callables as Tcl commands. Every call passes through an exception firewall: a C++
// exception becomes TCL_ERROR with its text (it then reaches the background-error handler when
// the command ran from the event loop); nothing thrown ever crosses a C frame of Tcl.

#include "tk/obj.h"

#include <concepts>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tk {

using Args = std::vector<std::string>;

// Thrown by a command to end it with TCL_BREAK: from a widget binding this stops the class
// binding (for example the one that invokes a button), as "break" does in a Tcl script.
struct Break {};

class Command {
public:
    using Fn = std::function<std::string(const Args& args)>;

    Command() = default;

    // Registers fn under a new unique name made from stem. fn receives the words after the
    // command name as text (NUL-safe) and may return text (the command's result) or nothing;
    // a callable taking no arguments is accepted too.
    template <class F>
    requires(std::invocable<F&, const Args&> || std::invocable<F&>) explicit Command(F fn,
                                                                                     std::string_view stem = "cmd") {
        create(wrap(std::move(fn)), stem);
    }

    Command(Command&& other) noexcept;
    Command& operator=(Command&& other) noexcept;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    ~Command();  // deletes the Tcl command (a call in progress finishes safely)

    // The command's Tcl name ("" when empty).
    const std::string& name() const;
    bool valid() const { return impl_ != nullptr; }
    // Deletes the Tcl command now.
    void reset();

    // The list [name extraArgs...], to pass as -command, to `after`, or to a binding.
    Obj callback(std::initializer_list<Word> extraArgs = {}) const;
    Obj callback(const std::vector<Word>& extraArgs) const;

    struct Impl;

private:
    template <class F>
    static Fn wrap(F fn) {
        if constexpr (std::invocable<F&, const Args&>) {
            using R = std::invoke_result_t<F&, const Args&>;
            if constexpr (std::is_void_v<R>) {
                return [f = std::move(fn)](const Args& a) mutable -> std::string {
                    f(a);
                    return {};
                };
            } else {
                return [f = std::move(fn)](const Args& a) mutable -> std::string { return std::string(f(a)); };
            }
        } else {
            using R = std::invoke_result_t<F&>;
            if constexpr (std::is_void_v<R>) {
                return [f = std::move(fn)](const Args&) mutable -> std::string {
                    f();
                    return {};
                };
            } else {
                return [f = std::move(fn)](const Args&) mutable -> std::string { return std::string(f()); };
            }
        }
    }
    void create(Fn fn, std::string_view stem);

    std::shared_ptr<Impl> impl_;
};

// Adds a binding to tag (a widget path, a class or "all") without replacing its existing ones
// (the "+" form). substitutions are the %-codes Tk fills in ("%W", "%X", "%Y", "%K", ...);
// they reach the command as separate, quoted words. Any other word is passed literally
// (a '%' in it is doubled so that Tk does not substitute it).
void bindAdd(std::string_view tag, std::string_view sequence, const Command& command,
             std::initializer_list<Word> substitutions = {});
// Removes from tag's binding for sequence exactly what bindAdd added for this command, and
// leaves the tag's other bindings in place.
void bindRemove(std::string_view tag, std::string_view sequence, const Command& command);

}  // namespace tk

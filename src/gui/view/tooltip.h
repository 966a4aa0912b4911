#pragma once
// ToolTip: a small hint window shown next to the pointer while it rests on a widget. It
// follows the pointer (or hides on motion when follow is false), hides when the pointer leaves
// or a button is pressed, and re-reads a callable message every `refresh` seconds while shown.
// `enabled` switches it off and on without rebuilding it; owners write it directly.
//
// The object owns its hint window (a toplevel child of ".", withdrawn, override-redirect) and
// the commands and bindings it adds to the watched widget (added to the widget's own ones, and
// removed again when the tooltip dies). Its timers are cancelled when the watched widget is
// destroyed and when the tooltip dies, so no callback ever reaches a freed object.

#include "tk/command.h"
#include "tk/var.h"

#include <concepts>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace gui {

// Settings of a ToolTip, with their defaults.
struct ToolTipOptions {
    using TkOptions = std::vector<std::pair<std::string, std::string>>;  // {"-bg", "black"}, ...
    double delay = 0.0;    // seconds the pointer must rest before the hint shows
    bool follow = true;    // the shown hint moves with the pointer
    double refresh = 1.0;  // seconds between re-reads of the message while shown
    int x_offset = 10;
    int y_offset = 10;
    bool enabled = true;
    TkOptions parent_kwargs = {{"-bg", "black"}, {"-padx", "1"}, {"-pady", "1"}};
    TkOptions message_kwargs = {};  // options of the message widget
};

class ToolTip {
public:
    using MessageFn = std::function<std::string()>;
    using Message = std::variant<std::string, MessageFn>;
    using TkOptions = std::vector<std::pair<std::string, std::string>>;  // {"-bg", "black"}, ...

    using Options = ToolTipOptions;

    // The hint for widget. Without a message the hint shows an empty text.
    explicit ToolTip(std::string widget, Message msg = std::string(), Options options = Options());
    ToolTip(std::string widget, Message msg, double delay, bool follow = true, double refresh = 1.0, int x_offset = 10,
            int y_offset = 10, bool enabled = true);
    ~ToolTip();
    ToolTip(const ToolTip&) = delete;
    ToolTip& operator=(const ToolTip&) = delete;

    // Stores the flag only when it is a bool; any other value is ignored.
    void set_enabled(bool enabled_flag) { enabled = enabled_flag; }
    template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, bool>) void set_enabled(T&&) {}

    // Handler of <Enter> and <Motion>: pointer position in screen coordinates.
    void on_enter(int rootX, int rootY);
    // Handler of <Leave> and <ButtonPress>.
    void on_leave();
    // The timed check that shows the hint and refreshes its message. Throws
    // std::invalid_argument when the message callable fails (from a timer: a background error).
    void _show();

    const std::string& widget() const { return widget_; }
    const std::string& window() const { return window_; }  // the hint toplevel
    std::string messageWidget() const;
    const tk::Var& msgVar() const { return msgVar_; }

    Message msg;
    double delay;
    bool follow;
    double refresh;
    int x_offset;
    int y_offset;
    bool enabled;
    std::string status = "outside";  // "outside", "inside" or "visible"
    double last_moved = 0.0;         // wall-clock seconds of the latest entry or motion

private:
    void build(const Options& options);
    void unbind();  // takes our bindings off the watched widget
    void arm(double seconds);
    void timerFired(const std::string& token);
    void cancelTimers();
    void widgetDestroyed();

    std::string widget_;
    std::string window_;
    tk::Var msgVar_;
    tk::Command enterCmd_, leaveCmd_, timerCmd_, destroyCmd_;
    std::map<std::string, std::string> timers_;  // our token -> `after` id
    unsigned long nextToken_ = 0;
    bool widgetAlive_ = true;
};

}  // namespace gui

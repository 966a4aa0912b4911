/*
 * Shows a hint window beside the pointer while it rests on a watched widget. build makes a
 * withdrawn, override-redirect toplevel holding a message widget tied to msgVar_, registers four
 * Tcl commands and adds them to the widget's bindings. Entry and motion run on_enter, which
 * records the time, places the hint and arms an `after` timer for delay seconds. The timer runs
 * timerFired, then _show, which shows the hint once the pointer has rested long enough and re-arms
 * every refresh seconds while it stays visible. Leave or a button press runs on_leave, which hides
 * the hint; the widget's destruction cancels every pending timer.
 */
#include "gui/view/tooltip.h"

#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/widgets.h"
#include "values/parse.h"

#include <chrono>
#include <stdexcept>

namespace gui {

namespace {

// Only differences of this value matter: _show compares it with last_moved to measure how long the
// pointer has rested.
double wallClockSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Tk's `after` takes whole milliseconds: the integer part of seconds x 1000.
long long toMilliseconds(double seconds) {
    // For example, 0.25 s gives 250 and 1.0009 s gives 1000. Zero, negative and NaN all give 0,
    // since !(ms > 0) is also true for NaN, and the cap keeps the value in range for the cast.
    const double ms = seconds * 1000.0;
    if (!(ms > 0.0)) return 0;
    if (ms > 2.0e9) return 2000000000LL;
    return static_cast<long long>(ms);
}

// unbind walks the same arrays, so exactly the bindings that build added are removed.
const char* const kSequencesEnter[] = {"<Enter>", "<Motion>"};
const char* const kSequencesLeave[] = {"<Leave>", "<ButtonPress>"};

}  // namespace

ToolTip::ToolTip(std::string widget, Message message, Options options)
    : msg(std::move(message)),
      delay(options.delay),
      follow(options.follow),
      refresh(options.refresh),
      x_offset(options.x_offset),
      y_offset(options.y_offset),
      enabled(options.enabled),
      widget_(std::move(widget)) {
    try {
        build(options);
    } catch (...) {
        // No destructor runs for a half-built tooltip: take its window and bindings away here.
        // The commands and the variable go with their members.
        try {
            // Errors in this cleanup are swallowed so that the caller receives build's exception,
            // not one from the cleanup.
            if (tk::windowExists(widget_)) unbind();
            if (!window_.empty() && tk::windowExists(window_)) tk::call({"destroy", window_});
        } catch (const std::exception&) {}
        throw;
    }
}

ToolTip::ToolTip(std::string widget, Message message, double delay_, bool follow_, double refresh_, int xOffset,
                 int yOffset, bool enabled_)
    : ToolTip(std::move(widget), std::move(message), [&] {
          // The positional settings go into Options; parent_kwargs and message_kwargs keep their
          // defaults.
          Options o;
          o.delay = delay_;
          o.follow = follow_;
          o.refresh = refresh_;
          o.x_offset = xOffset;
          o.y_offset = yOffset;
          o.enabled = enabled_;
          return o;
      }()) {}

void ToolTip::build(const Options& options) {
    tk::MainThread::assertMainThread();
    // The hint window belongs to the application's main window, not to the watched widget.
    window_ = tk::childPath(".", tk::uniqueName("tooltip"));
    std::vector<tk::Word> words{"toplevel", window_};
    for (const auto& [option, value] : options.parent_kwargs) {
        words.emplace_back(option);
        words.emplace_back(value);
    }
    tk::call(words);
    // The hint stays withdrawn until _show deiconifies it; override-redirect gives it no
    // window-manager frame.
    tk::call({"wm", "withdraw", window_});
    tk::call({"wm", "overrideredirect", window_, 1});

    // The text comes from msgVar_, so _show changes it by setting the variable. An aspect of 1000
    // lets a line grow to ten times the text's height before wrapping.
    std::vector<tk::Word> message{"message", messageWidget(), "-textvariable", msgVar_.name(), "-aspect", 1000};
    for (const auto& [option, value] : options.message_kwargs) {
        message.emplace_back(option);
        message.emplace_back(value);
    }
    tk::call(message);
    tk::call({"grid", messageWidget()});

    enterCmd_ = tk::Command(
        [this](const tk::Args& args) {
            // %X and %Y arrive as text; an event with either missing or not an integer is dropped.
            if (args.size() < 2) return;
            auto x = values::parseInt(args[0]);
            auto y = values::parseInt(args[1]);
            if (x && y) on_enter(static_cast<int>(*x), static_cast<int>(*y));
        },
        "tooltipEnter");
    leaveCmd_ = tk::Command([this] { on_leave(); }, "tooltipLeave");
    timerCmd_ = tk::Command(
        [this](const tk::Args& args) {
            if (!args.empty()) timerFired(args[0]);
        },
        "tooltipShow");
    destroyCmd_ = tk::Command(
        [this](const tk::Args& args) {
            // A <Destroy> binding also fires for windows inside the widget, so only the widget's
            // own path counts.
            if (!args.empty() && args[0] == widget_) widgetDestroyed();
        },
        "tooltipWidgetGone");

    // %X and %Y are screen coordinates, which is what `wm geometry` takes for a toplevel.
    for (const char* sequence : kSequencesEnter) tk::bindAdd(widget_, sequence, enterCmd_, {"%X", "%Y"});
    for (const char* sequence : kSequencesLeave) tk::bindAdd(widget_, sequence, leaveCmd_);
    tk::bindAdd(widget_, "<Destroy>", destroyCmd_, {"%W"});
}

ToolTip::~ToolTip() {
    // Without a current interpreter there are no windows, bindings or timers left to touch.
    tk::Interp* interp = tk::Interp::currentOrNull();
    if (!interp) return;
    try {
        cancelTimers();
        // After the widget's own <Destroy>, its bindings have gone with it, so unbind is skipped.
        if (widgetAlive_ && tk::windowExists(widget_)) unbind();
        if (tk::windowExists(window_)) tk::call({"destroy", window_});
    } catch (const std::exception&) {
        // The interpreter is going away; its windows and timers go with it.
    }
}

void ToolTip::unbind() {
    for (const char* sequence : kSequencesEnter) tk::bindRemove(widget_, sequence, enterCmd_);
    for (const char* sequence : kSequencesLeave) tk::bindRemove(widget_, sequence, leaveCmd_);
    tk::bindRemove(widget_, "<Destroy>", destroyCmd_);
}

std::string ToolTip::messageWidget() const { return tk::childPath(window_, "msg"); }

void ToolTip::on_enter(int rootX, int rootY) {
    if (!enabled) return;
    // Every entry and motion restarts the rest that _show measures.
    last_moved = wallClockSeconds();
    // A hint already visible stays visible here, so with follow it keeps showing and just moves.
    if (status == "outside") status = "inside";
    const bool hint = tk::windowExists(window_);
    // Without follow, any motion hides the hint and drops status back to inside, so it returns
    // only after another full delay of rest.
    if (!follow) {
        status = "inside";
        if (hint) tk::call({"wm", "withdraw", window_});
    }
    if (hint) {
        // With the default offsets, a pointer at (400, 300) places the hint's corner at (410,
        // 310).
        tk::call({"wm", "geometry", window_, tk::screenPosition(rootX + x_offset, rootY + y_offset)});
    }
    // Each call arms one more timer; whichever fires, _show decides by the rest time, not by the
    // timer.
    arm(delay);
}

void ToolTip::on_leave() {
    // With status outside, any timer still pending finds nothing to show.
    status = "outside";
    if (tk::windowExists(window_)) tk::call({"wm", "withdraw", window_});
}

void ToolTip::_show() {
    if (!enabled) return;
    // For example, with delay 0.5 and last_moved 10.0, a check at 10.52 sees 0.52 > 0.5 and turns
    // status to visible.
    if (status == "inside" && wallClockSeconds() - last_moved > delay) status = "visible";
    if (status != "visible") return;
    if (const auto* text = std::get_if<std::string>(&msg)) {
        msgVar_.set(*text);
    } else {
        // An empty function shows an empty text.
        const MessageFn& fn = std::get<MessageFn>(msg);
        std::string fresh;
        try {
            if (fn) fresh = fn();
        } catch (const std::exception&) {
            throw std::invalid_argument(
                "Error: ToolTip `msg` must be a string or string returning function instead `msg` of type "
                "function was input");
        }
        msgVar_.set(fresh);
    }
    // The window can be destroyed outside this object; the text is still updated, but nothing is
    // shown or re-armed.
    if (!tk::windowExists(window_)) return;
    tk::call({"wm", "deiconify", window_});
    // The re-arm happens only while visible: once on_leave sets outside, the next _show returns
    // early and the refresh chain ends.
    arm(refresh);
}

void ToolTip::arm(double seconds) {
    // After the widget is gone, no timer is scheduled, so none can reach this object later.
    if (!widgetAlive_) return;
    // The callback carries our own token; timers_ maps it to the `after` id that `after cancel`
    // needs.
    const std::string token = std::to_string(++nextToken_);
    const std::string id = tk::callText({"after", toMilliseconds(seconds), tk::Word(timerCmd_.callback({token}))});
    timers_[token] = id;
}

void ToolTip::timerFired(const std::string& token) {
    // A token not in the map belongs to a cancelled timer and is ignored.
    if (timers_.erase(token) == 0) return;  // cancelled
    _show();
}

void ToolTip::cancelTimers() {
    for (const auto& [token, id] : timers_) tk::call({"after", "cancel", id});
    timers_.clear();
}

void ToolTip::widgetDestroyed() {
    // Clearing widgetAlive_ stops arm from scheduling and keeps the destructor from unbinding a
    // widget that no longer exists.
    widgetAlive_ = false;
    cancelTimers();
    on_leave();
}

}  // namespace gui

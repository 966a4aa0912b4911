#pragma once
// Test support for GUI test binaries (link zephrin_tktest, OWN_MAIN).
//
// The main of zephrin_tktest starts a virtual X display of the binary's own (Xvfb -displayfd),
// then ONE tk::Interp and tk::MainThread per binary, with the tool's look (tk::applyLook). A
// missing Xvfb (or a display Tk cannot open) is a hard failure, never a skip. All tests of a
// binary run in this one process, one after the other.
//
// Around every test it installs a fresh RecordingDialogs as tk::dialogs(), and collects
// background errors (errors in bindings, timers and C++ command callbacks). After each test:
// leftover background errors fail the test (a test that expects one takes it with
// takeBackgroundErrors()), so does a box opened while Tk held back window events, then the children of ".", pending
// `after` timers and any grab are removed so the next test starts clean. Tests still remove their own commands and
// traces.
//
// Drive Tk as a person would: these helpers generate events and then process them (update).

#include "recording_dialogs.h"
#include "tk/dialogs.h"
#include "tk/interp.h"
#include "tk/main_thread.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tktest {

tk::Interp& interp();
tk::MainThread& mainThread();
// The RecordingDialogs installed for the running test.
RecordingDialogs& dialogs();

// Background errors reported since the test started (and forgets them).
std::vector<std::string> takeBackgroundErrors();

// Processes pending events ("update").
void update();
// Enter, ButtonPress-1 and ButtonRelease-1 (with button 1 down in -state) at the middle of
// the widget, then update: a button runs its command as after a real click.
void click(std::string_view path);
// focus -force, then update.
void focus(std::string_view path);
// focus -force, then KeyPress and KeyRelease of the keysym ("Return", "Escape", "a", ...).
void pressKey(std::string_view path, std::string_view keysym);
// Types text key by key into the focused widget path (focus -force first). Printable ASCII
// goes through KeyPress events; a character that has no key on the virtual keyboard (non-ASCII)
// is inserted at the insertion cursor of the entry, as an input method would.
void typeText(std::string_view path, std::string_view text);
// Pointer events at a screen position relative to the widget (for tooltips and the like).
void enter(std::string_view path, int x = 1, int y = 1);
void motion(std::string_view path, int x, int y);
void leave(std::string_view path);
// Runs the close request the window manager would send to the toplevel (its WM_DELETE_WINDOW
// handler), then update.
void requestClose(std::string_view window);
// The window that holds the grab now; empty when none does.
std::string grabHolder();

// What `grid info` says of a widget, option ("-row", "-sticky", ...) to value; empty when the
// widget is not gridded.
std::map<std::string, std::string> gridInfo(std::string_view path);
// The widget's current value of option ("-state", "-background", ...).
std::string cget(std::string_view path, std::string_view option);

// Whether an entry or a label shows its whole text with room to spare: the text (as shown: an
// entry's -show character for each character) and one digit more, measured in the widget's own
// font, fit in the widget's requested width less its borders and padding. The digit of slack
// stands for the fonts, sizes and window looks of other screens: a field that fits its longest
// value only to the pixel here clips it there. A widget on a hidden notebook tab counts too.
// Returns the reason when it does not fit, or the empty text.
std::string textClipped(std::string_view path);

// Waits (processing events) until pred() is true or timeoutMs passed; returns pred().
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// Saves the whole virtual screen as a PNG file. Throws tk::Error on failure.
void screenshot(const std::string& pngPath);

// The width and height of the first icon the toplevel gives the window manager (_NET_WM_ICON of
// its wrapper window, as wm iconphoto sets it); 0 x 0 without one. Updates first, so that a
// new toplevel has its wrapper. Throws tk::Error when path is no mapped toplevel.
std::pair<long, long> iconSize(std::string_view toplevel);

}  // namespace tktest

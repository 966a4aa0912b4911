#pragma once
// Checks shared by the Tk layer's objects that may outlive their interpreter or be destroyed on
// the wrong thread. Internal to src/tk.

#include <tcl.h>

#include <string_view>

namespace tk::detail {

// Whether interp is the process's current interpreter and not being deleted.
bool interpAlive(Tcl_Interp* interp);

// Aborts with "<what> off the main thread" when a current interpreter exists and this is not its
// thread: a destructor cannot throw, and touching Tcl from another thread corrupts it.
void requireOwnerThreadOrAbort(std::string_view what);

// Throws tk::WrongThread ("<what> off the main thread") when a current interpreter exists and
// this is not its thread.
void requireOwnerThread(std::string_view what);

}  // namespace tk::detail

#pragma once
// The tool's look on this platform, set once for the whole interpreter through Tk's option
// database, so every window made later inherits it. Called at start-up by the program and by
// the GUI test fixture, before any widget is made.

namespace tk {

// The layout was drawn for button metrics tighter than Tk's X11 defaults, with no focus rings
// around buttons and radio buttons and a radio indicator that shows on a white background.
void applyLook();

}  // namespace tk

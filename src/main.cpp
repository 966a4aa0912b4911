// Starts the application shell.
#include <tcl.h>
#include <tk.h>

#include <cstdio>

int main(int, char** argv) {
    Tcl_FindExecutable(argv[0]);
    Tcl_Interp* interp = Tcl_CreateInterp();
    if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK) {
        std::fprintf(stderr, "Cannot start Tk: %s\n", Tcl_GetStringResult(interp));
        return 1;
    }
    Tcl_Obj* words[] = {Tcl_NewStringObj("wm", -1), Tcl_NewStringObj("title", -1),
                        Tcl_NewStringObj(".", -1), Tcl_NewStringObj("Zephrin LX V1.2.1", -1)};
    for (Tcl_Obj* w : words) Tcl_IncrRefCount(w);
    Tcl_EvalObjv(interp, 4, words, TCL_EVAL_GLOBAL);
    for (Tcl_Obj* w : words) Tcl_DecrRefCount(w);
    Tk_MainLoop();
    return 0;
}

#include <tcl.h>
#include <vector>
#include "base.h"

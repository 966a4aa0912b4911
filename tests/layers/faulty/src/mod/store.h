#include "mod/view/panel.h"
#include "mid/mid.h"

#include "mod/store.h"
#include "view/view.h"

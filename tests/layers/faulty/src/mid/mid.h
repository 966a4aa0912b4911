#include "view/view.h"
#include "base/base.h"
#include "other/lib.h"

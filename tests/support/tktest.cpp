// Helpers of tktest.h (being filled in).
#include "tktest.h"

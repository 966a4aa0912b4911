#include <tk.h>
#include "base/base.h"

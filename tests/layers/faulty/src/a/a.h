#include "b/b.h"
#include "mid/mid.h"

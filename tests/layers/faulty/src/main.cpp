#include "orphan/thing.h"
#include "charts/chart.h"
#include "a/a.h"

#include "orphan/thing.h"
#include "charts/view/chart.h"
#include "a/a.h"

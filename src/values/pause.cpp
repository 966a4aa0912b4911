/*
 * Gives the production pause, which blocks the calling thread for the whole duration.
 */
#include "values/pause.h"

#include <thread>

namespace values {

Pause sleepingPause() {
    return [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
}

}  // namespace values

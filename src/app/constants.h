#pragma once
// The shell's timing and retry constants. The version and the register map are defined below
// (values/version.h, transfer/regmap.h) and only named here; the box texts are in app/texts.h.

#include <chrono>

#include "transfer/regmap.h"
#include "link/transport/retry.h"
#include "programs/progs.h"
#include "values/pause.h"
#include "values/version.h"

namespace app {

using std::chrono::milliseconds;

// Pause after each Modbus exchange (the link's, as a transfer makes them).
inline constexpr milliseconds zephrin_RtuSleep = transport::Timing{}.rtuSleep;
inline constexpr milliseconds zephrin_TcpSleep = transport::Timing{}.tcpSleep;
// Failed exchanges allowed for one read or write block.
inline constexpr int zephrin_ERRMAX = transport::Timing{}.errMax;
// Reconnects after a lost link during a transfer, and the pause before each.
inline constexpr int zephrin_TRYMAX = transport::Timing{}.tryMax;
inline constexpr milliseconds zephrin_TRYSLEEP = transport::Timing{}.trySleep;
// Pause around saving and reloading the program on display.
inline constexpr milliseconds zephrin_SaveSleep = progs_SavePause;
inline constexpr bool ZEPHRIN_LOG_ACTIVE = false;

// A pause of the shell. Production sleeps; tests hand in one that records and returns at once.
using values::Pause;
using values::sleepingPause;

}  // namespace app

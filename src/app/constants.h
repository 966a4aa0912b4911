#pragma once
// The shell's timing and retry constants. The version and the register map are defined below
// (values/version.h, transfer/regmap.h) and only named here; the box texts are in app/texts.h.

#include <chrono>

#include "transfer/regmap.h"
#include "transfer/worker/constants.h"
#include "values/pause.h"
#include "values/version.h"

namespace app {

using std::chrono::milliseconds;

// Pause after each Modbus exchange (one set of values: the transfer's defaults).
inline constexpr milliseconds zephrin_RtuSleep = transfer::Timing{}.rtuSleep;
inline constexpr milliseconds zephrin_TcpSleep = transfer::Timing{}.tcpSleep;
// Failed exchanges allowed for one read or write block.
inline constexpr int zephrin_ERRMAX = transfer::Timing{}.errMax;
// Reconnects after a lost link during a transfer, and the pause before each.
inline constexpr int zephrin_TRYMAX = transfer::Timing{}.tryMax;
inline constexpr milliseconds zephrin_TRYSLEEP = transfer::Timing{}.trySleep;
// Pause around saving and reloading the program on display.
inline constexpr milliseconds zephrin_SaveSleep = transfer::Timing{}.saveSleep;
inline constexpr bool ZEPHRIN_LOG_ACTIVE = false;

// A pause of the shell. Production sleeps; tests hand in one that records and returns at once.
using values::Pause;
using values::sleepingPause;

}  // namespace app

// zephrin-sim: the controller simulator as a program, to try the tool without hardware.
//   zephrin-sim --tcp 1502            Modbus TCP on 127.0.0.1:1502, unit 7
//   zephrin-sim --rtu auto            Modbus RTU, slave 55, on a pty of its own (prints its path)
//   zephrin-sim --rtu /tmp/ttySIM     Modbus RTU on an existing terminal (e.g. a socat pty)
// Options: --passcode N (controller passcode N, enabled), --verbose. Ends on Ctrl-C.
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "sim/simulator.h"
#include "values/parse.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: zephrin-sim [--tcp PORT] [--rtu auto|PATH] [--passcode N] [--verbose]\n"
                 "At least one of --tcp and --rtu.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<long long> port;
    std::optional<std::string> rtu;
    std::optional<long long> passcode;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--tcp" && hasValue) {
            port = values::parseInt(argv[++i]);
            if (!port || *port < 0 || *port > 65535) {
                return usage();
            }
        } else if (arg == "--rtu" && hasValue) {
            rtu = argv[++i];
        } else if (arg == "--passcode" && hasValue) {
            passcode = values::parseInt(argv[++i]);
            if (!passcode || *passcode < 0 || *passcode > 65535) {
                return usage();
            }
        } else if (arg == "--verbose" || arg == "-v") {
            verbose = true;
        } else {
            return usage();
        }
    }
    if (!port && !rtu) {
        return usage();
    }

    // The servers run on threads that must not take the signals: wait for them here.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        sim::Simulator simulator;
        simulator.setVerbose(verbose);
        if (passcode) {
            simulator.setPasscode(static_cast<std::uint16_t>(*passcode), 1);
        }
        if (port) {
            const int p = simulator.startTcp(static_cast<int>(*port));
            std::printf("Modbus TCP on 127.0.0.1 port %d, unit %d\n", p, sim::kUnitId);
        }
        if (rtu) {
            const std::string path = *rtu == "auto" ? simulator.startRtuPty() : (simulator.startRtuDevice(*rtu), *rtu);
            std::printf("Modbus RTU on %s, slave %d, 9600 8N1\n", path.c_str(), sim::kRtuSlave);
        }
        std::printf("Ctrl-C ends the simulator.\n");
        std::fflush(stdout);
        int sig = 0;
        sigwait(&stopSignals, &sig);
        simulator.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zephrin-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}

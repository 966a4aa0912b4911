// Framing and checking the largest blocks the transfer moves: a 99-register program write
// and a 99-register program read, on both transports.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "link/modbus.h"

namespace {

// 198 bytes fill 99 registers; `i * 7` is truncated to a byte, for example i = 40 gives 280,
// stored as 24.
mb::Bytes programBytes() {
    mb::Bytes data;
    for (int i = 0; i < 198; ++i) {
        data.push_back(static_cast<std::uint8_t>(i * 7));
    }
    return data;
}

// The reply a controller gives to a 99-register read (RTU with CRC, or TCP).
mb::Bytes readReply(int mbType, const mb::Bytes& data) {
    // In the TCP reply the length field 201 counts the unit byte, the function code 3, the byte
    // count and the 198 data bytes.
    mb::Bytes r = mbType == mb_MB_TYPE_RTU ? mb::Bytes{55, 3, 198} : mb::Bytes{0, 1, 0, 0, 0, 201, 7, 3, 198};
    r.insert(r.end(), data.begin(), data.end());
    // The RTU frame ends with its CRC, low byte first, as Modbus RTU sends it.
    if (mbType == mb_MB_TYPE_RTU) {
        const auto crc = mb_MbClass::Crc16(r, r.size());
        r.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        r.push_back(static_cast<std::uint8_t>(crc >> 8));
    }
    return r;
}

// A write reply for function 16 echoes the start address, high byte then low, and the quantity 99;
// the TCP length field 6 covers those six bytes.
mb::Bytes writeReply(int mbType, int addr) {
    const auto hi = static_cast<std::uint8_t>(addr >> 8);
    const auto lo = static_cast<std::uint8_t>(addr & 0xFF);
    if (mbType == mb_MB_TYPE_TCP) {
        return {0, 1, 0, 0, 0, 6, 7, 16, hi, lo, 0, 99};
    }
    mb::Bytes r{55, 16, hi, lo, 0, 99};
    const auto crc = mb_MbClass::Crc16(r, r.size());
    r.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    r.push_back(static_cast<std::uint8_t>(crc >> 8));
    return r;
}

void BM_Write99(benchmark::State& state) {
    // The benchmark argument selects the transport, one run for each value registered below.
    const int mbType = static_cast<int>(state.range(0));
    const mb::Bytes data = programBytes();
    const int addr = 113 * 63;
    const mb::Bytes reply = writeReply(mbType, addr);
    mb_MbClass m;
    // Only framing and checking are timed; the canned reply is built once, before the loop.
    for (auto _ : state) {
        m.preparePdu(mb_WR_MULTI, addr, 99, data);
        m.prepareAdu(mbType, 55);
        const int expected = mb_MbClass::getResponseExpectedBytes(mbType, mb_WR_MULTI, 99);
        // Keeps the framed request from being optimised away, since nothing else reads it.
        benchmark::DoNotOptimize(m.aduBuf.data());
        if (!m.CheckResponse(mbType, mb_WR_MULTI, 99, expected, 55, reply)) {
            state.SkipWithError("write reply rejected");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(m.aduBuf.size()));
}

void BM_Read99(benchmark::State& state) {
    const int mbType = static_cast<int>(state.range(0));
    const mb::Bytes reply = readReply(mbType, programBytes());
    mb_MbClass m;
    for (auto _ : state) {
        m.preparePdu(mb_RD_HD, 113 * 63, 99);
        m.prepareAdu(mbType, 55);
        const int expected = mb_MbClass::getResponseExpectedBytes(mbType, mb_RD_HD, 99);
        benchmark::DoNotOptimize(m.aduBuf.data());
        // The check expects 198 data bytes, two for each of the 99 registers.
        if (!m.checkMbResponse(mbType, 55, mb_RD_HD, 198, expected, reply)) {
            state.SkipWithError("read reply rejected");
            break;
        }
        // Extracting the payload is part of the timed work as well.
        benchmark::DoNotOptimize(mb::readPayload(mbType, reply).data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(reply.size()));
}

}  // namespace

BENCHMARK(BM_Write99)->Arg(mb_MB_TYPE_TCP)->Arg(mb_MB_TYPE_RTU);
// Each benchmark runs once for TCP and once for RTU.
BENCHMARK(BM_Read99)->Arg(mb_MB_TYPE_TCP)->Arg(mb_MB_TYPE_RTU);
BENCHMARK_MAIN();

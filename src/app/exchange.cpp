/*
 * Maps the link's shared retry rule onto the shell's RegisterRead. Attempts, framing and the pause
 * after each exchange are set in a transport::Retry. The Retried outcome is turned into a status
 * and a byte payload.
 */
#include "app/exchange.h"

#include "link/transport/exchange.h"
#include "link/transport/retry.h"

namespace app {

RegisterRead readRegisters(transport::Connection& link, int fc, int addr, int count, const Pause& pause) {
    transport::Retry retry;
    retry.rtu = link.framing() == mb_MB_TYPE_RTU;
    retry.attempts = zephrin_ERRMAX;
    // The pause lambda captures by reference, so retry and pause must outlive the retried call
    // below, which they do.
    retry.afterExchange = [&] { pause(retry.rtu ? zephrin_RtuSleep : zephrin_TcpSleep); };
    const transport::Retried done = transport::retried(link, retry, [&] {
        return fc == mb_RD_IN ? transport::readInputRegisters(link, addr, count)
                              : transport::readHoldingRegisters(link, addr, count);
    });
    RegisterRead result;
    result.exchanges = done.exchanges;
    // A gone link wins over any reply; its detail becomes linkError.
    if (done.gone) {
        result.status = RegisterRead::Status::LinkLost;
        result.linkError = done.reply.detail;
    } else if (done.reply.ok()) {
        result.status = RegisterRead::Status::Ok;
        // Registers are split high byte first; 0x1234 gives bytes 0x12, 0x34. A reply that is
        // neither gone nor ok keeps the default Failed status.
        for (std::uint16_t r : done.reply.registers) {
            result.payload.push_back(static_cast<std::uint8_t>(r >> 8));
            result.payload.push_back(static_cast<std::uint8_t>(r & 0xFF));
        }
    }
    return result;
}

}  // namespace app

/*
 * Reads the controller's firmware text over the link, trying a fallback address when the first
 * reply is unusable, and decides whether the version is of a supported series. readFirmwareVersion
 * records the decoded text, the outcome and the number of exchanges; refusal turns that result
 * into the message shown when the version is refused.
 */
#include "transfer/firmware.h"

#include <cstdint>
#include <vector>

#include "link/modbus.h"
#include "link/transport/exchange.h"
#include "link/transport/retry.h"
#include "transfer/identity_codec.h"
#include "transfer/texts.h"

namespace transfer {

std::string FirmwareRead::refusal() const {
    // No version read gives the no-version text; an incompatible one gives a text naming the
    // version in displayable form; a compatible one gives "".
    if (!version) return text::noVersionText();
    if (outcome != Outcome::Compatible) return text::incompatibleVersionText(displayText(*version));
    return {};
}

FirmwareRead readFirmwareVersion(transport::Connection& link, int addr) {
    FirmwareRead result;
    const int framing = link.framing();
    // A negative framing means no transport is open: the result stays Absent with no exchange
    // counted.
    if (framing < 0) return result;
    for (int at : {addr, transfer_FIRMWARE_FALLBACK_ADDR}) {
        const transport::RegisterReply reply = transport::readInputRegisters(link, at, transfer_FIRMWARE_REGS);
        ++result.exchanges;
        // A raised failure ends the read at once, without trying the fallback address.
        if (transport::raisedFailure(reply, framing == mb_MB_TYPE_RTU)) return result;
        // A reply counts only when it is ok and holds exactly transfer_FIRMWARE_REGS registers;
        // any other reply moves on to the next address.
        if (reply.ok() && reply.registers.size() == transfer_FIRMWARE_REGS) {
            std::vector<std::uint8_t> bytes;
            // Each register gives its high byte, then its low byte.
            for (std::uint16_t r : reply.registers) {
                bytes.push_back(static_cast<std::uint8_t>(r >> 8));
                bytes.push_back(static_cast<std::uint8_t>(r & 0xFF));
            }
            result.version = decodeVersion(bytes);
            result.outcome = isCompatibleVersion(*result.version) ? FirmwareRead::Outcome::Compatible
                                                                  : FirmwareRead::Outcome::Incompatible;
            return result;
        }
        // Stops after the fallback address was read, which also keeps an addr equal to the
        // fallback from being read twice.
        if (at == transfer_FIRMWARE_FALLBACK_ADDR) break;
    }
    return result;
}

}  // namespace transfer

/*
 * Register reads over an exchange function supplied by the caller, with frames built by
 * mb_MbClass. readRegisters rebuilds the frame for each attempt, sends it, pauses and checks the
 * reply, giving up after zephrin_ERRMAX rejected replies; a thrown exchange ends it at once as
 * LinkLost. readFirmwareVersion tries the given address and then 596, never pauses and turns a
 * thrown exchange into an Absent result.
 */
#include "app/core/exchange.h"

#include <exception>

#include "app/core/connected_system.h"
#include "link/transport/connection.h"

namespace app {

// Any value other than interface_USB_SERIAL, including an unknown one, gets TCP framing.
int framingFor(int selectedLink) { return selectedLink == interface_USB_SERIAL ? mb_MB_TYPE_RTU : mb_MB_TYPE_TCP; }

RegisterRead readRegisters(mb_MbClass& mb, int mbType, int fc, int addr, int count, const Exchange& exchange,
                           const Pause& pause, const Rejected& rejected) {
    RegisterRead result;
    // Computed once, since fc and count stay the same across retries.
    const int expected = mb_MbClass::getResponseExpectedBytes(mbType, fc, count);
    int failures = 0;
    // Only rejected replies count toward the limit; an exception returns straight away without a
    // retry.
    while (failures < zephrin_ERRMAX) {
        // The frame is rebuilt into mb.aduBuf on every attempt before it is sent.
        mb.preparePdu(fc, addr, count);
        mb.prepareAdu(mbType, kRtuSlave);
        std::optional<mb::Bytes> reply;
        ++result.exchanges;
        try {
            reply = exchange(mb.aduBuf, static_cast<std::size_t>(expected));
        } catch (const std::exception& e) {
            result.status = RegisterRead::Status::LinkLost;
            result.linkError = e.what();
            return result;
        }
        // The pause comes after every answered exchange, before the check, so a valid reply is
        // paused for too.
        pause(mbType == mb_MB_TYPE_RTU ? zephrin_RtuSleep : zephrin_TcpSleep);
        // The data length checked is two bytes per register; for example, 15 registers give 30
        // bytes.
        if (mb.checkMbResponse(mbType, kRtuSlave, fc, 2 * count, expected, reply)) {
            const auto payload = mb::readPayload(mbType, *reply);
            result.payload.assign(payload.begin(), payload.end());
            result.status = RegisterRead::Status::Ok;
            return result;
        }
        // Lets the link clear the line before the next request.
        if (rejected) rejected();
        ++failures;
    }
    // Reached after zephrin_ERRMAX rejections; the payload stays empty.
    result.status = RegisterRead::Status::Failed;
    return result;
}

FirmwareRead readFirmwareVersion(mb_MbClass& mb, int selectedLink, const Exchange& exchange, int addr,
                                 const Rejected& rejected) {
    FirmwareRead result;
    // The default result is returned: Absent, no version, zero exchanges.
    if (selectedLink != interface_USB_SERIAL && selectedLink != interface_ETHERNET) return result;
    const int mbType = framingFor(selectedLink);
    const int expected = mb_MbClass::getResponseExpectedBytes(mbType, mb_RD_IN, kFirmwareRegs);
    // When addr is already 596, the break below stops after the first failure, so that address is
    // not read twice.
    for (int at : {addr, kFallbackFirmwareAddr}) {
        mb.preparePdu(mb_RD_IN, at, kFirmwareRegs);
        mb.prepareAdu(mbType, kRtuSlave);
        std::optional<mb::Bytes> reply;
        ++result.exchanges;
        try {
            reply = exchange(mb.aduBuf, static_cast<std::size_t>(expected));
        } catch (const std::exception&) {
            // The link error is dropped; the result stays Absent, with exchanges still counting
            // the attempt.
            return result;
        }
        if (mb.CheckResponse(mbType, mb_RD_IN, kFirmwareRegs, expected, kRtuSlave, reply)) {
            const auto payload = mb::readPayload(mbType, *reply);
            // A valid reply of the wrong length is handled like a rejected one and goes on to the
            // fallback address.
            if (payload.size() == 2 * kFirmwareRegs) {
                result.version = decodeVersion(payload);
                result.outcome = isCompatibleVersion(*result.version) ? FirmwareRead::Outcome::Compatible
                                                                      : FirmwareRead::Outcome::Incompatible;
                return result;
            }
        }
        if (rejected) rejected();
        if (at == kFallbackFirmwareAddr) break;
    }
    return result;
}

}  // namespace app

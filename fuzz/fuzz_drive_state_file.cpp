// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated drive's state file, as a user may have edited or damaged it. A text that is read must write
// back to the same state, and the drive made from it must take requests without fault.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "device/DeviceRecords.h"
#include "device/TOVAKctrl.h"
#include "platform/headless/VirtualClock.h"
#include "sim/DriveStateFile.h"
#include "sim/SimDrive.h"

namespace {

void Use(sim::SimDrive& drive) {
    tovak::DeviceStatusRecord status;
    XDEV07_GetDeviceStatus(&drive, status.bytes.data(), status.kLength, 1);
    tovak::TimeStatusRecord time;
    XDEV07_TOVAK_GetTimeStatus(&drive, time.bytes.data(), time.kLength, 0);
    tovak::AreaInfosRecord areas;
    XDEV07_GetAreaInfos(&drive, areas.bytes.data(), areas.kLength);
    std::uint8_t hint = 0;
    XDEV07_TOVAK_ReadHintData(&drive, tovak::kHintFlagsOffset, &hint, 1, 0);
    const std::uint8_t wrong[32] = {0x99};
    for (const bool firstStage : {true, false}) {
        const auto payload = tovak::AuthenticatePayload::Make(firstStage, wrong);
        XDEV07_Authenticate(&drive, payload.bytes.data(), 0);
    }
    XDEV07_Logout(&drive, 0);
    XDEV07_Reconnect(&drive, 1, 1);
    drive.PowerOn();
    XDEV07_GetAreaInfos(&drive, areas.bytes.data(), areas.kLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sim::DriveState state;
    std::string error;
    if (!sim::ParseDriveState(text, state, error)) {
        return 0;
    }
    sim::DriveState again;
    if (!sim::ParseDriveState(sim::FormatDriveState(state), again, error) || !(again == state)) {
        std::abort();
    }
    platform::VirtualClock clock(1'700'000'000);
    sim::SimDrive drive(state, clock);
    Use(drive);
    clock.Advance(86400 * 400);
    Use(drive);
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated drive's request handling: any sequence of control requests, setup fields and data stages
// alike, on a drive in any of its preset states.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "platform/headless/VirtualClock.h"
#include "sim/SimDrive.h"

namespace {

// Runs a series of control requests, decoded from the input bytes, against one simulated drive.
// Preset turns a single byte into the drive's starting state, and the loop then draws a setup
// packet, a data stage and a clock step for each request until the bytes are spent. The drive
// lives through the whole input and shares its clock with the loop, so each request meets the
// state and time that the earlier ones left. The replies are not compared with anything.
sim::DriveState Preset(std::uint8_t choice, platform::UnixSeconds now) {
    sim::PasswordBlock first{};
    first.fill(0x11);
    sim::PasswordBlock second{};
    second.fill(0x22);
    const sim::PasswordSetup two{first, second, 3};
    // The remainder maps any byte to a preset: 9 gives 2, the two-password drive, and 13 gives 6,
    // which falls to the default case.
    switch (choice % 7) {
        case 0:
            return sim::MakeBlankDrive("F1");
        case 1:
            return sim::MakeOnePasswordDrive("F1", first, now);
        case 2:
            return sim::MakeTwoPasswordDrive("F1", first, second, 3, now);
        case 3:
            return sim::MakeUnlockedDrive("F1", two, now);
        case 4:
            return sim::MakeKeyLostDrive("F1", two, now);
        case 5:
            return sim::MakeClockInvalidDrive("F1", two, now);
        default: {
            auto spinning = sim::MakeUnlockedDrive("F1", {first, std::nullopt, 0}, now);
            spinning.mediaNotReadyReads = 2;
            return spinning;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    platform::VirtualClock clock(1'700'000'000);
    sim::SimDrive drive(Preset(input.ConsumeIntegral<std::uint8_t>(), clock.Now()), clock);
    drive.SetIgnoredBitsFilled(input.ConsumeBool());
    drive.SetLastTrialAnswer(input.ConsumeBool() ? sim::LastTrialAnswer::kAuthenticationFailed
                                                 : sim::LastTrialAnswer::kSecurityError);
    while (input.remaining_bytes() > 0) {
        platform::ControlSetup setup;
        // Mostly the drive's own request types and commands, so that the requests get past the first checks.
        setup.bmRequestType = input.PickValueInArray<std::uint8_t>({0xC0, 0x40, 0x80, 0x00, 0xC1});
        setup.bRequest = input.ConsumeBool() ? input.ConsumeIntegralInRange<std::uint8_t>(0xB0, 0xC5)
                                             : input.ConsumeIntegral<std::uint8_t>();
        setup.wValue = input.ConsumeIntegral<std::uint16_t>();
        setup.wIndex = input.ConsumeIntegral<std::uint16_t>();
        // The upper bound lies above 255, so some lengths need both bytes of the field.
        setup.wLength = input.ConsumeIntegralInRange<std::uint16_t>(0, 300);
        std::vector<std::uint8_t> stage = input.ConsumeBytes<std::uint8_t>(setup.wLength);
        // ConsumeBytes returns fewer bytes when the input runs short. Padding with zeros keeps the
        // buffer as long as wLength says: with 20 bytes left and a length of 300, 280 zeros
        // follow.
        stage.resize(setup.wLength);
        drive.HandleRequest(setup, stage.empty() ? nullptr : stage.data());
        clock.Advance(input.ConsumeIntegralInRange<int>(0, 120));
        // A drive that has left the bus is powered on again, so the remaining input still reaches
        // a drive that is present.
        if (!drive.OnBus()) {
            drive.PowerOn();
        }
    }
    return 0;
}

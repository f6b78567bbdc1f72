// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>

#include "platform/UsbDevice.h"

// A drive whose every answer comes from the fuzzer: the status of each request, how many bytes it sends
// back and what they are. The application's readers must take any of it without reading past what came.
class FuzzDrive : public platform::UsbDevice {
public:
    explicit FuzzDrive(FuzzedDataProvider& input) : input_(input) {}

    platform::ControlResult ControlRequest(const platform::ControlSetup& setup,
                                           std::uint8_t* data,
                                           platform::RequestTimeout) override {
        // Mostly successes, so that the readers get to the records.
        const bool fails = input_.ConsumeIntegralInRange<int>(0, 7) == 0;
        const auto status = fails ? input_.ConsumeIntegral<platform::RequestStatus>() : platform::kStatusSuccess;
        if (!setup.IsDeviceToHost()) {
            return {status, status == platform::kStatusSuccess ? setup.wLength : std::uint16_t{0}};
        }
        const auto sent = input_.ConsumeIntegralInRange<std::uint16_t>(0, setup.wLength);
        const auto bytes = input_.ConsumeBytes<std::uint8_t>(sent);
        std::copy(bytes.begin(), bytes.end(), data);
        return {status, static_cast<std::uint16_t>(bytes.size())};
    }
    platform::UsbLocation Location() const override { return {}; }
    std::uint8_t SerialNumberStringIndex() const override { return 3; }

private:
    FuzzedDataProvider& input_;
};

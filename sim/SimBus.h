// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/EventLoop.h"
#include "platform/UsbBus.h"
#include "sim/SimDrive.h"

namespace sim {

class SimStore;

// A USB bus of simulated drives. Drives already plugged in are reported during Register, in the order they
// were attached; later plugs and unplugs reach the listener as notices posted to the event loop. Every
// arrival opens a new handle for the drive's current connection; a handle of an earlier connection answers
// every request with kStatusNoDevice.
class SimBus : public platform::UsbBus {
public:
    // A drive told to reconnect is back on the bus this long after it left.
    static constexpr int kReconnectSeconds = 2;
    static constexpr std::uint16_t kReleaseNumber = 0x0100;
    // The drives hang on this bus, one port each in attach order (port 1 first), as the device tree shows.
    static constexpr std::uint8_t kBusNumber = 2;

    SimBus(platform::EventLoop& loop, const platform::Clock& clock);
    ~SimBus() override;
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    // Adds a drive, plugged in or not. A drive that is not plugged in has no power (an unlocked one locks).
    SimDrive& Attach(DriveState state, bool plugged = true);
    SimDrive* Find(std::string_view serial);
    // Serial numbers in attach order.
    std::vector<std::string> Serials() const;
    bool IsPlugged(std::string_view serial) const;
    // Where the drive with this serial number hangs on the bus (the first such drive); none for a serial
    // number the bus does not know.
    std::optional<platform::UsbLocation> LocationOf(std::string_view serial) const;
    // False for a serial number the bus does not know. Plugging a plugged drive changes nothing.
    bool Plug(std::string_view serial);
    bool Unplug(std::string_view serial);
    // Opening this drive's arrivals fails so (kNone opens again).
    bool SetOpenFailure(std::string_view serial, platform::OpenFailure failure);

    // Brings back the drives whose reconnect time has come and, with a store, follows its plug markers and
    // takes in drives added to it. Called by a timer, or by tests after advancing the clock.
    void Poll();

    // Takes the drives of `store` (creating its folder with one blank drive when there is none) and keeps
    // their state, plug markers and request logs there from now on. Returns a line for every drive file
    // that could not be used; such a file is not tried again.
    std::vector<std::string> AttachStore(SimStore& store);

    // Called whenever what the computer sees of the drives may have changed: after a request or a power
    // change that changed a drive's state, and after every arrival on the bus and every departure from it.
    // Runs before the request returns, and before the arrival or removal notice reaches the listener.
    void SetWorldObserver(std::function<void()> observer) { worldObserver_ = std::move(observer); }

    int Register(std::uint16_t vendorId, std::uint16_t productId, platform::UsbListener& listener) override;
    void Unregister() override;

private:
    struct Connection;
    struct Slot;
    struct Registration;

    SimDrive& AddSlot(DriveState state, bool plugged, bool stored);
    Slot* FindSlot(std::string_view serial);
    const Slot* FindSlot(std::string_view serial) const;
    static platform::UsbLocation LocationOf(const Slot& slot);
    bool Matches(const Slot& slot) const;
    void Connect(Slot& slot);
    void Disconnect(Slot& slot);
    void OnConnectionChange(Slot& slot, ConnectionChange change);
    void Report(Slot& slot, bool arrival);
    void Deliver(const std::shared_ptr<Connection>& connection, bool arrival);
    void MarkPlugged(const Slot& slot);
    void TakeNewStoredDrives(std::vector<std::string>& problems);
    void FollowPlugMarkers();
    void OnStateChange(const Slot& slot, const DriveState& state);
    void KeepLogInStore(SimDrive& drive);
    void TellWorld() const;

    platform::EventLoop& loop_;
    const platform::Clock& clock_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::shared_ptr<Registration> registration_;
    SimStore* store_ = nullptr;
    std::set<std::string> rejectedFiles_;
    std::function<void()> worldObserver_;
};

}  // namespace sim

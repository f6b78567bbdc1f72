// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimBus.h"

#include <algorithm>
#include <iostream>

#include "sim/SimStore.h"

namespace sim {

// One stay of a drive on the bus, from its arrival to its removal.
struct SimBus::Connection {
    // Not owned: the slot owns the drive, and nothing may use this pointer once `live` is false.
    SimDrive* drive = nullptr;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // A copy of the slot's value, kept in step by SetOpenFailure so that an arrival still waiting
    // in the event loop sees the change.
    platform::OpenFailure openFailure = platform::OpenFailure::kNone;
    // Goes false once, on disconnect or when the bus is destroyed, and is not set again; a return
    // to the bus makes a new Connection.
    bool live = true;
    platform::UsbLocation location;
};

// What the bus knows of one drive, on the bus or off it. `plugged` with no connection and a
// `returnAt` means the drive is between leaving and reconnecting.
struct SimBus::Slot {
    std::unique_ptr<SimDrive> drive;
    bool plugged = false;
    bool stored = false;  // loaded from the store, which keeps its state and plug marker
    int port = 0;         // the drive's port on the bus, from 1 in attach order
    platform::OpenFailure openFailure = platform::OpenFailure::kNone;
    std::shared_ptr<Connection> connection;  // none while off the bus
    // Set when the drive asks to reconnect; cleared when Poll brings it back or an unplug cancels
    // the wait.
    std::optional<platform::UnixSeconds> returnAt;
};

// Held by shared_ptr so that a queued notice can keep a weak_ptr to it and find out whether its
// registration has ended.
struct SimBus::Registration {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    platform::UsbListener* listener = nullptr;
};

namespace {

class SimHandle : public platform::UsbDevice {
public:
    SimHandle(std::shared_ptr<const bool> live, SimDrive& drive, platform::UsbLocation location)
        : live_(std::move(live)), drive_(drive), location_(std::move(location)) {}

    platform::ControlResult ControlRequest(const platform::ControlSetup& setup,
                                           std::uint8_t* data,
                                           platform::RequestTimeout timeout) override {
        // The flag is tested before the drive is touched, so a handle that outlives its
        // connection, or the bus, gets kStatusNoDevice instead of using a dead reference.
        return *live_ ? drive_.ControlRequest(setup, data, timeout)
                      : platform::ControlResult{platform::kStatusNoDevice, 0};
    }
    platform::UsbLocation Location() const override { return location_; }
    std::uint8_t SerialNumberStringIndex() const override { return SimDrive::kSerialStringIndex; }

private:
    std::shared_ptr<const bool> live_;
    SimDrive& drive_;
    platform::UsbLocation location_;
};

}  // namespace

SimBus::SimBus(platform::EventLoop& loop, const platform::Clock& clock) : loop_(loop), clock_(clock) {}

SimBus::~SimBus() {
    // Queued notices capture `this`; with the registration gone, their weak_ptr fails to lock and
    // they return without touching the bus.
    registration_.reset();
    for (auto& slot : slots_) {
        if (slot->connection) {
            slot->connection->live = false;
        }
    }
}

SimDrive& SimBus::Attach(DriveState state, bool plugged) {
    return AddSlot(std::move(state), plugged, false);
}

SimDrive& SimBus::AddSlot(DriveState state, bool plugged, bool stored) {
    // Slots are allocated one by one, so the reference captured by the observers below stays valid
    // when the vector grows.
    auto& slot = *slots_.emplace_back(std::make_unique<Slot>());
    slot.port = static_cast<int>(slots_.size());
    slot.drive = std::make_unique<SimDrive>(std::move(state), clock_);
    slot.drive->SetConnectionObserver([this, &slot](ConnectionChange change) { OnConnectionChange(slot, change); });
    slot.drive->SetStateObserver([this, &slot](const DriveState& changed) { OnStateChange(slot, changed); });
    // Set before the power step below: a power change that alters the state calls OnStateChange,
    // which saves only stored drives.
    slot.stored = stored;
    if (stored) {
        KeepLogInStore(*slot.drive);
    }
    slot.plugged = plugged;
    if (plugged) {
        Connect(slot);
    } else {
        slot.drive->PowerOff();
    }
    return *slot.drive;
}

SimDrive* SimBus::Find(std::string_view serial) {
    Slot* slot = FindSlot(serial);
    return slot != nullptr ? slot->drive.get() : nullptr;
}

std::vector<std::string> SimBus::Serials() const {
    std::vector<std::string> serials;
    for (const auto& slot : slots_) {
        serials.push_back(slot->drive->State().serial);
    }
    return serials;
}

bool SimBus::IsPlugged(std::string_view serial) const {
    const Slot* slot = FindSlot(serial);
    return slot != nullptr && slot->plugged;
}

bool SimBus::Plug(std::string_view serial) {
    Slot* slot = FindSlot(serial);
    if (slot == nullptr) {
        return false;
    }
    // A drive waiting to reconnect still counts as plugged, so this leaves it alone and Poll
    // brings it back at its time.
    if (!slot->plugged) {
        slot->plugged = true;
        slot->returnAt.reset();
        Connect(*slot);
        MarkPlugged(*slot);
    }
    return true;
}

bool SimBus::Unplug(std::string_view serial) {
    Slot* slot = FindSlot(serial);
    if (slot == nullptr) {
        return false;
    }
    if (slot->plugged) {
        slot->plugged = false;
        // Without this, Poll would reconnect a drive that was pulled out during its reconnect
        // wait.
        slot->returnAt.reset();
        slot->drive->PowerOff();
        Disconnect(*slot);
        MarkPlugged(*slot);
    }
    return true;
}

bool SimBus::SetOpenFailure(std::string_view serial, platform::OpenFailure failure) {
    Slot* slot = FindSlot(serial);
    if (slot == nullptr) {
        return false;
    }
    // The slot keeps the value for later connections; the current connection, if there is one,
    // gets it too.
    slot->openFailure = failure;
    if (slot->connection) {
        slot->connection->openFailure = failure;
    }
    return true;
}

void SimBus::Poll() {
    const auto now = clock_.Now();
    for (auto& slot : slots_) {
        // A drive that left at 100 has returnAt 102: a Poll at 101 passes it by, one at 102
        // connects it.
        if (slot->returnAt && *slot->returnAt <= now) {
            slot->returnAt.reset();
            Connect(*slot);
        }
    }
    if (store_ != nullptr) {
        std::vector<std::string> problems;
        TakeNewStoredDrives(problems);
        for (const auto& problem : problems) {
            std::cerr << "tovak: " << problem << '\n';
        }
        FollowPlugMarkers();
    }
}

std::vector<std::string> SimBus::AttachStore(SimStore& store) {
    // Set before any drive is taken in, because the loading and the observers of stored drives go
    // through it. The bus does not own the store, which must outlive its use here.
    store_ = &store;
    std::vector<std::string> problems;
    std::string error;
    if (!store.EnsureExists(error)) {
        problems.push_back(error);
        return problems;
    }
    TakeNewStoredDrives(problems);
    return problems;
}

int SimBus::Register(std::uint16_t vendorId, std::uint16_t productId, platform::UsbListener& listener) {
    // Replacing the object also drops notices still queued for an earlier registration, so a drive
    // reported below is not announced a second time by an old notice.
    registration_ = std::make_shared<Registration>(Registration{vendorId, productId, &listener});
    for (auto& slot : slots_) {
        // Matches is asked anew for each slot, so a listener that unregisters during a callback
        // hears of no further drives.
        if (slot->connection && Matches(*slot)) {
            Deliver(slot->connection, true);
        }
    }
    return 0;
}

void SimBus::Unregister() {
    registration_.reset();
}

// With duplicate serial numbers the first attached drive wins.
SimBus::Slot* SimBus::FindSlot(std::string_view serial) {
    const auto found = std::find_if(
        slots_.begin(), slots_.end(), [serial](const auto& slot) { return slot->drive->State().serial == serial; });
    return found != slots_.end() ? found->get() : nullptr;
}

const SimBus::Slot* SimBus::FindSlot(std::string_view serial) const {
    return const_cast<SimBus*>(this)->FindSlot(serial);
}

platform::UsbLocation SimBus::LocationOf(const Slot& slot) {
    return {kBusNumber, std::to_string(slot.port)};
}

std::optional<platform::UsbLocation> SimBus::LocationOf(std::string_view serial) const {
    const Slot* slot = FindSlot(serial);
    return slot == nullptr ? std::nullopt : std::optional(LocationOf(*slot));
}

// False while nobody is registered, so Report then posts nothing.
bool SimBus::Matches(const Slot& slot) const {
    const auto& state = slot.drive->State();
    return registration_ && state.vendorId == registration_->vendorId && state.productId == registration_->productId;
}

// Powers the drive, then makes the connection, then tells the world observer, and posts the notice
// last, so the observer already finds the drive on the bus. Each call makes a new Connection,
// which leaves handles of earlier ones dead.
void SimBus::Connect(Slot& slot) {
    slot.drive->PowerOn();
    const auto& state = slot.drive->State();
    slot.connection = std::make_shared<Connection>(
        Connection{slot.drive.get(), state.vendorId, state.productId, slot.openFailure, true, LocationOf(slot)});
    TellWorld();
    Report(slot, true);
}

void SimBus::Disconnect(Slot& slot) {
    // A drive unplugged while waiting to reconnect has already left, and the listener must not
    // hear of a second removal.
    if (!slot.connection) {
        return;
    }
    // Cleared before anyone is told, so open handles already fail when the removal is reported.
    slot.connection->live = false;
    TellWorld();
    Report(slot, false);
    slot.connection.reset();
}

void SimBus::OnConnectionChange(Slot& slot, ConnectionChange change) {
    Disconnect(slot);
    // `plugged` and the store's marker stay set during the wait, so FollowPlugMarkers sees no
    // difference to act on.
    if (change == ConnectionChange::kReconnecting) {
        slot.returnAt = clock_.Now() + kReconnectSeconds;
        return;
    }
    slot.plugged = false;
    // Clears the marker as well; if it stayed, the next Poll would plug the drive straight back
    // in.
    MarkPlugged(slot);
}

void SimBus::Report(Slot& slot, bool arrival) {
    if (!Matches(slot)) {
        return;
    }
    loop_.PostDefaultMode(
        [this, registration = std::weak_ptr<Registration>(registration_), connection = slot.connection, arrival] {
            // A notice posted before Unregister (or before the bus went away) is dropped.
            const auto current = registration.lock();
            // `current` is tested first: only when it holds a registration is the bus known to
            // exist and `registration_` readable.
            if (current && current == registration_) {
                Deliver(connection, arrival);
            }
        });
}

void SimBus::Deliver(const std::shared_ptr<Connection>& connection, bool arrival) {
    class Arrival : public platform::UsbArrival {
    public:
        explicit Arrival(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}
        std::uint16_t VendorId() const override { return connection_->vendorId; }
        std::uint16_t ProductId() const override { return connection_->productId; }
        std::uint16_t ReleaseNumber() const override { return kReleaseNumber; }
        platform::UsbDeviceHandle Open(platform::OpenFailure& failure) override {
            // The drive may have left between the posting of the arrival and its delivery. The
            // listener still gets the arrival, but opening it fails with kOther.
            failure = connection_->live ? connection_->openFailure : platform::OpenFailure::kOther;
            if (failure != platform::OpenFailure::kNone) {
                return nullptr;
            }
            // The handle sees the connection's end through an aliasing pointer to its flag.
            return std::make_shared<SimHandle>(std::shared_ptr<const bool>(connection_, &connection_->live),
                                               *connection_->drive,
                                               connection_->location);
        }

    private:
        std::shared_ptr<Connection> connection_;
    };

    auto& listener = *registration_->listener;
    if (arrival) {
        // The notice lives only for this call; a listener that wants the device has to open it
        // before returning.
        Arrival notice(connection);
        listener.UsbDeviceArrived(notice);
    } else {
        listener.UsbDeviceRemoved();
    }
}

void SimBus::MarkPlugged(const Slot& slot) {
    // Drives added through Attach have no marker in the store.
    if (store_ == nullptr || !slot.stored) {
        return;
    }
    std::string error;
    if (!store_->SetPlugged(slot.drive->State().serial, slot.plugged, error)) {
        std::cerr << "tovak: " << error << '\n';
    }
}

void SimBus::TakeNewStoredDrives(std::vector<std::string>& problems) {
    for (const auto& serial : store_->Serials()) {
        if (FindSlot(serial) != nullptr || rejectedFiles_.contains(serial)) {
            continue;
        }
        DriveState state;
        std::string error;
        if (!store_->Load(serial, state, error)) {
            // Remembered so that Poll, which comes through here each time, does not load and
            // report the same bad file again.
            rejectedFiles_.insert(serial);
            problems.push_back(error);
            continue;
        }
        AddSlot(std::move(state), store_->IsPlugged(serial), true);
    }
}

// Turns a marker changed outside the bus into the same Plug or Unplug call a user of the bus would
// make. Where marker and slot agree, nothing happens.
void SimBus::FollowPlugMarkers() {
    for (auto& slot : slots_) {
        if (!slot->stored) {
            continue;
        }
        const auto& serial = slot->drive->State().serial;
        const bool marked = store_->IsPlugged(serial);
        if (marked && !slot->plugged) {
            Plug(serial);
        } else if (!marked && slot->plugged) {
            Unplug(serial);
        }
    }
}

void SimBus::OnStateChange(const Slot& slot, const DriveState& state) {
    std::string error;
    // Saved before the world observer runs, so it finds the stored state up to date. A failed save
    // is only printed; the drive carries on with its state in memory.
    if (slot.stored && !store_->Save(state, error)) {
        std::cerr << "tovak: " << error << '\n';
    }
    TellWorld();
}

void SimBus::KeepLogInStore(SimDrive& drive) {
    // The serial number is copied into the observer, which stays with the drive long after this
    // call returns.
    drive.SetRequestObserver([this, serial = drive.State().serial](const LoggedRequest& request) {
        std::string error;
        if (!store_->AppendLog(serial, request, error)) {
            std::cerr << "tovak: " << error << '\n';
        }
    });
}

void SimBus::TellWorld() const {
    if (worldObserver_) {
        worldObserver_();
    }
}

}  // namespace sim

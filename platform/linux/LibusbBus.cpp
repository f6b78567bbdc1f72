// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/LibusbBus.h"

#include <libusb.h>
#include <poll.h>
#include <sys/time.h>

#include <QSocketNotifier>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "platform/linux/LibusbDevice.h"

namespace platform {
namespace {

// A matching device as the hot-plug callback handed it over, not yet opened.
class LibusbArrival final : public UsbArrival {
public:
    LibusbArrival(LibusbContext context, libusb_device* device, const libusb_device_descriptor& descriptor)
        : context_(std::move(context)), device_(device), descriptor_(descriptor) {}

    std::uint16_t VendorId() const override { return descriptor_.idVendor; }
    std::uint16_t ProductId() const override { return descriptor_.idProduct; }
    std::uint16_t ReleaseNumber() const override { return descriptor_.bcdDevice; }

    UsbDeviceHandle Open(OpenFailure& failure) override {
        libusb_device_handle* handle = nullptr;
        const int result = libusb_open(device_, &handle);
        failure = OpenFailureFromLibusb(result);
        if (result != LIBUSB_SUCCESS) {
            return nullptr;
        }
        return std::make_shared<LibusbDevice>(context_, handle, descriptor_.iSerialNumber);
    }

private:
    LibusbContext context_;
    libusb_device* device_;
    libusb_device_descriptor descriptor_;
};

}  // namespace

// One registration: the libusb context, the hot-plug callback, the notifiers that feed libusb's file
// descriptors into the event loop, and the notices waiting to be reported.
class LibusbBus::Registration : public std::enable_shared_from_this<Registration> {
public:
    Registration(EventLoop& loop, UsbListener& listener, LibusbContext context)
        : loop_(loop), listener_(listener), context_(std::move(context)) {
        WatchPollfds();
    }

    ~Registration() { Close(); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    // Asks libusb to report the matching devices, those attached now included. False when libusb has no
    // hot-plug support.
    bool WatchHotplug(std::uint16_t vendorId, std::uint16_t productId) {
        if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0) {
            return false;
        }
        const auto events =
            static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
        const int result = libusb_hotplug_register_callback(context_.get(),
                                                            events,
                                                            LIBUSB_HOTPLUG_ENUMERATE,
                                                            vendorId,
                                                            productId,
                                                            LIBUSB_HOTPLUG_MATCH_ANY,
                                                            &Registration::OnHotplug,
                                                            this,
                                                            &hotplugHandle_);
        hotplugRegistered_ = result == LIBUSB_SUCCESS;
        return hotplugRegistered_;
    }

    // Queues the matching devices attached now, in the order libusb lists them. False when the list
    // cannot be had.
    bool EnumerateOnce(std::uint16_t vendorId, std::uint16_t productId) {
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(context_.get(), &list);
        if (count < 0) {
            return false;
        }
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(list[i], &descriptor) == LIBUSB_SUCCESS &&
                descriptor.idVendor == vendorId && descriptor.idProduct == productId) {
                pending_.push_back({true, libusb_ref_device(list[i])});
            }
        }
        libusb_free_device_list(list, 1);
        return true;
    }

    // Reports the queued notices in order. The listener may end the registration from its handler, which
    // empties the queue.
    void Drain() {
        while (!pending_.empty()) {
            const Notice notice = pending_.front();
            pending_.pop_front();
            Report(notice);
            if (notice.device != nullptr) {
                libusb_unref_device(notice.device);
            }
        }
    }

    // Ends the registration. The context itself ends once no opened device holds it any more.
    void Close() {
        if (!open_) {
            return;
        }
        open_ = false;
        if (hotplugRegistered_) {
            libusb_hotplug_deregister_callback(context_.get(), hotplugHandle_);
            hotplugRegistered_ = false;
        }
        libusb_set_pollfd_notifiers(context_.get(), nullptr, nullptr, nullptr);
        for (auto& [fd, notifiers] : notifiers_) {
            for (QSocketNotifier* notifier : notifiers) {
                delete notifier;
            }
        }
        notifiers_.clear();
        for (const Notice& notice : pending_) {
            if (notice.device != nullptr) {
                libusb_unref_device(notice.device);
            }
        }
        pending_.clear();
        context_.reset();
    }

private:
    struct Notice {
        bool arrived;
        libusb_device* device;  // referenced while queued; null for a departure
    };

    // Runs inside libusb's event handling, where the synchronous API must not be used: it only queues.
    static int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event, void* self) {
        auto& registration = *static_cast<Registration*>(self);
        if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) {
            registration.Enqueue({true, libusb_ref_device(device)});
        } else {
            registration.Enqueue({false, nullptr});
        }
        return 0;  // stay registered
    }

    static void LIBUSB_CALL OnPollfdAdded(int fd, short events, void* self) {
        static_cast<Registration*>(self)->AddNotifiers(fd, events);
    }

    static void LIBUSB_CALL OnPollfdRemoved(int fd, void* self) { static_cast<Registration*>(self)->DropNotifiers(fd); }

    void WatchPollfds() {
        libusb_set_pollfd_notifiers(context_.get(), &Registration::OnPollfdAdded, &Registration::OnPollfdRemoved, this);
        const libusb_pollfd** pollfds = libusb_get_pollfds(context_.get());
        if (pollfds == nullptr) {
            return;
        }
        for (const libusb_pollfd** entry = pollfds; *entry != nullptr; ++entry) {
            AddNotifiers((*entry)->fd, (*entry)->events);
        }
        libusb_free_pollfds(pollfds);
    }

    // One notifier per kind of readiness libusb waits for: device descriptors ask for POLLOUT.
    void AddNotifiers(int fd, short events) {
        std::vector<QSocketNotifier*>& notifiers = notifiers_[fd];
        if (!notifiers.empty()) {
            return;
        }
        if ((events & POLLIN) != 0) {
            notifiers.push_back(NewNotifier(fd, QSocketNotifier::Read));
        }
        if ((events & POLLOUT) != 0) {
            notifiers.push_back(NewNotifier(fd, QSocketNotifier::Write));
        }
    }

    QSocketNotifier* NewNotifier(int fd, QSocketNotifier::Type type) {
        auto* notifier = new QSocketNotifier(fd, type);
        QObject::connect(notifier, &QSocketNotifier::activated, [this] { HandleEvents(); });
        return notifier;
    }

    // libusb may drop a descriptor while handling that very descriptor's event, so its notifiers are
    // silenced now and deleted once control is back in the event loop.
    void DropNotifiers(int fd) {
        const auto found = notifiers_.find(fd);
        if (found == notifiers_.end()) {
            return;
        }
        for (QSocketNotifier* notifier : found->second) {
            notifier->setEnabled(false);
            QObject::disconnect(notifier, nullptr, nullptr, nullptr);
            notifier->deleteLater();
        }
        notifiers_.erase(found);
    }

    void HandleEvents() {
        timeval noWait{};
        libusb_handle_events_timeout_completed(context_.get(), &noWait, nullptr);
    }

    void Enqueue(const Notice& notice) {
        pending_.push_back(notice);
        if (drainPosted_) {
            return;
        }
        drainPosted_ = true;
        loop_.PostDefaultMode([weak = weak_from_this()] {
            if (const std::shared_ptr<Registration> self = weak.lock()) {
                self->drainPosted_ = false;
                self->Drain();
            }
        });
    }

    void Report(const Notice& notice) {
        if (!notice.arrived) {
            listener_.UsbDeviceRemoved();
            return;
        }
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(notice.device, &descriptor) != LIBUSB_SUCCESS) {
            return;
        }
        LibusbArrival arrival(context_, notice.device, descriptor);
        listener_.UsbDeviceArrived(arrival);
    }

    EventLoop& loop_;
    UsbListener& listener_;
    LibusbContext context_;
    libusb_hotplug_callback_handle hotplugHandle_ = 0;
    bool hotplugRegistered_ = false;
    bool open_ = true;
    bool drainPosted_ = false;
    std::map<int, std::vector<QSocketNotifier*>> notifiers_;
    std::deque<Notice> pending_;
};

LibusbBus::LibusbBus(EventLoop& loop) : loop_(loop) {}

LibusbBus::~LibusbBus() {
    Unregister();
}

int LibusbBus::Register(std::uint16_t vendorId, std::uint16_t productId, UsbListener& listener) {
    Unregister();
    libusb_context* rawContext = nullptr;
    if (libusb_init(&rawContext) != LIBUSB_SUCCESS) {
        return -1;
    }
    auto registration = std::make_shared<Registration>(loop_, listener, LibusbContext(rawContext, &libusb_exit));
    if (!registration->WatchHotplug(vendorId, productId) && !registration->EnumerateOnce(vendorId, productId)) {
        return -1;
    }
    registration_ = registration;
    // The attached drives were queued during registration; they are reported before returning.
    registration->Drain();
    return 0;
}

void LibusbBus::Unregister() {
    if (registration_ == nullptr) {
        return;
    }
    // A drain on the stack holds its own reference, so the registration outlives an Unregister called
    // from the listener.
    registration_->Close();
    registration_.reset();
}

}  // namespace platform

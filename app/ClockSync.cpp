#include "app/AppDelegate.h"
#include "device/TOVAKctrl.h"

platform::RequestStatus AppDelegate::SetCurrentTime() {
    const auto utc = platform_.clock.UtcFields(platform_.clock.Now());
    const auto block = tovak::ClockBlock::FromFields(utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second);
    return XDEV07_TOVAK_SetCurrentTime(Devices.CurrentUsbIntf.get(), block.bytes.data(), block.kLength);
}

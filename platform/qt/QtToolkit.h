// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string_view>

#include "platform/StringTable.h"
#include "platform/Toolkit.h"
#include "platform/qt/QtEventLoop.h"
#include "platform/qt/WindowRegistry.h"

namespace platform {

// The toolkit over Qt Widgets. Windows come from the registry, by name. When a window is loaded its static
// texts (window title, labels, buttons, group box titles, table column titles) are looked up in the string
// table, so a description may give either a key or a text that shows as written. A label looks disabled
// while the controls that it names are; a window's Cancel button and the default button beside it stand in
// the platform's order, as in its alerts.
//
// Alerts are QMessageBox. Escape and closing the box answer its Cancel button (the one labelled with the
// text of "IDS_CANCEL_BUTTON") where it has one, else the default button; so a destructive question whose
// default button is Cancel is never confirmed by Escape.
//
// With TOVAK_EXIT_ON_FIRST_SHOW=1 in the environment, the process ends once its first window has been painted
// (FirstShowExit.h), for the start-up benchmark.
class QtToolkit : public Toolkit {
public:
    QtToolkit(QtEventLoop& loop, const StringTable& texts, WindowRegistry windows = ApplicationWindows());

    std::unique_ptr<Window> LoadWindow(std::string_view name) override;
    int Alert(const AlertSpec& alert) override;

private:
    QtEventLoop& loop_;
    const StringTable& texts_;
    WindowRegistry windows_;
};

}  // namespace platform

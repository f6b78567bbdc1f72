// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform {

// Builds one window from its Qt Designer description: a fresh top-level widget with its controls.
using WindowFactory = std::function<std::unique_ptr<QWidget>()>;
using WindowRegistry = std::map<std::string, WindowFactory, std::less<>>;

// A factory for the window that ui/<Name>.ui describes: `Form` is the class that uic made of it (Ui::<Name>),
// `Top` the class of its top-level widget (QWidget or QDialog). The controls are found later by objectName.
template <typename Form, typename Top>
std::unique_ptr<QWidget> BuildDesignedWindow() {
    auto window = std::make_unique<Top>();
    Form form;
    form.setupUi(window.get());
    return window;
}

// Every window of the application, by name.
const WindowRegistry& ApplicationWindows();

}  // namespace platform

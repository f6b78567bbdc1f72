// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ctl/CommandLineToolkit.h"

#include <stdexcept>

namespace ctl {

CommandLineToolkit::CommandLineToolkit(platform::Terminal& terminal,
                                       std::string cancelButton,
                                       std::function<bool(const std::string& question)> confirm)
    : terminal_(terminal), cancelButton_(std::move(cancelButton)), confirm_(std::move(confirm)) {}

std::unique_ptr<platform::Window> CommandLineToolkit::LoadWindow(std::string_view name) {
    throw std::logic_error("tovakctl has no window " + std::string(name));
}

int CommandLineToolkit::Alert(const platform::AlertSpec& alert) {
    if (alert.alternateButton) {
        // Offers (OK on the default button) are the windows' own way on; the command line takes none.
        if (alert.defaultButton != cancelButton_) {
            return platform::kAlertAlternate;
        }
        if (confirm_(OneLine(alert.message))) {
            return platform::kAlertAlternate;
        }
        declined_ = true;
        return platform::kAlertDefault;
    }
    terminal_.WriteError("tovakctl: " + OneLine(alert.message) + "\n");
    if (alert.kind == platform::AlertKind::kCritical) {
        failures_.push_back(alert.message);
    }
    return platform::kAlertDefault;
}

std::string OneLine(const std::string& message) {
    std::string line;
    for (const char character : message) {
        if (character == '\n') {
            if (!line.empty() && line.back() != ' ') {
                line += ' ';
            }
            continue;
        }
        line += character;
    }
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}

}  // namespace ctl

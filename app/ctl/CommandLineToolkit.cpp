// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ctl/CommandLineToolkit.h"

#include <stdexcept>

#include "app/AccessOutlets.h"

namespace ctl {
namespace {

// The first setup's progress window on the command line: each new text of its line goes to standard error,
// once; the blinking (the text cleared and put back) is not repeated. It has no buttons to press.
class ProgressLines : public platform::Window {
public:
    explicit ProgressLines(platform::Terminal& terminal) : terminal_(terminal) {}

    void SetText(std::string_view control, const std::string& text) override {
        if (control != outlets::TovakSettingText || text.empty() || text == shown_) {
            return;
        }
        shown_ = text;
        terminal_.WriteError("tovakctl: " + OneLine(text) + "\n");
    }
    std::string Text(std::string_view control) const override {
        return control == outlets::TovakSettingText ? shown_ : std::string();
    }
    void SelectAllText(std::string_view /*field*/) override {}
    void SetEnabled(std::string_view /*control*/, bool /*enabled*/) override {}
    bool IsEnabled(std::string_view /*control*/) const override { return false; }
    void SetHidden(std::string_view /*control*/, bool /*hidden*/) override {}
    bool IsHidden(std::string_view /*control*/) const override { return false; }
    void SetChecked(std::string_view /*control*/, bool /*checked*/) override {}
    bool IsChecked(std::string_view /*control*/) const override { return false; }
    void SelectRadioTag(std::string_view /*group*/, int /*tag*/) override {}
    int SelectedRadioTag(std::string_view /*group*/) const override { return 0; }
    void ComboRemoveAll(std::string_view /*combo*/) override {}
    void ComboAddItem(std::string_view /*combo*/, const std::string& /*text*/) override {}
    int ComboCount(std::string_view /*combo*/) const override { return 0; }
    void ComboSelect(std::string_view /*combo*/, int /*index*/) override {}
    int ComboSelectedIndex(std::string_view /*combo*/) const override { return -1; }
    void SetTableSource(std::string_view /*table*/, platform::TableSource* /*source*/) override {}
    void ReloadTable(std::string_view /*table*/) override {}
    void OnAction(std::string_view /*control*/, std::function<void()> /*action*/) override {}
    void OnTextChanged(std::function<void(std::string_view field)> /*notice*/) override {}
    void SetDefaultButton(std::string_view /*button*/) override {}
    void Center() override {}
    void BringToFront() override {}
    void Close() override {}
    bool IsVisible() const override { return true; }
    int RunModal() override { return platform::kModalCancel; }
    void StopModal(int /*code*/) override {}

private:
    platform::Terminal& terminal_;
    std::string shown_;
};

}  // namespace

CommandLineToolkit::CommandLineToolkit(platform::Terminal& terminal,
                                       std::string cancelButton,
                                       std::function<bool(const std::string& question)> confirm)
    : terminal_(terminal), cancelButton_(std::move(cancelButton)), confirm_(std::move(confirm)) {}

std::unique_ptr<platform::Window> CommandLineToolkit::LoadWindow(std::string_view name) {
    if (name == outlets::TovakSettingWindow) {
        return std::make_unique<ProgressLines>(terminal_);
    }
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

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Supplies the cells of a table view.
class TableSource {
public:
    virtual ~TableSource() = default;
    virtual int NumberOfRows() = 0;
    virtual std::string CellText(std::string_view columnIdentifier, int row) = 0;
};

// End codes of a modal run.
inline constexpr int kModalOk = 0;
inline constexpr int kModalCancel = 1;

// One window loaded from its interface description. Controls are named by their objectName; a name that
// the window lacks is a programming error. Radio groups are addressed by group name and cell tag.
class Window {
public:
    virtual ~Window() = default;

    virtual void SetText(std::string_view control, const std::string& text) = 0;
    virtual std::string Text(std::string_view control) const = 0;
    // Selects the whole text of a text field and gives it the keyboard focus, so that typing replaces it.
    virtual void SelectAllText(std::string_view field) = 0;
    virtual void SetEnabled(std::string_view control, bool enabled) = 0;
    virtual bool IsEnabled(std::string_view control) const = 0;
    // A hidden control takes no room in its window, so that a row without content leaves no gap.
    virtual void SetHidden(std::string_view control, bool hidden) = 0;
    virtual bool IsHidden(std::string_view control) const = 0;
    // Buttons and check boxes; a change made here sends no action.
    virtual void SetChecked(std::string_view control, bool checked) = 0;
    virtual bool IsChecked(std::string_view control) const = 0;

    virtual void SelectRadioTag(std::string_view group, int tag) = 0;
    virtual int SelectedRadioTag(std::string_view group) const = 0;

    virtual void ComboRemoveAll(std::string_view combo) = 0;
    virtual void ComboAddItem(std::string_view combo, const std::string& text) = 0;
    virtual int ComboCount(std::string_view combo) const = 0;
    virtual void ComboSelect(std::string_view combo, int index) = 0;
    // -1 when no item is selected.
    virtual int ComboSelectedIndex(std::string_view combo) const = 0;

    virtual void SetTableSource(std::string_view table, TableSource* source) = 0;
    virtual void ReloadTable(std::string_view table) = 0;

    // `action` runs when the owner clicks the button, toggles the check box or picks a radio cell.
    virtual void OnAction(std::string_view control, std::function<void()> action) = 0;
    // `notice` runs on every change of any text field's text, with the field's name.
    virtual void OnTextChanged(std::function<void(std::string_view field)> notice) = 0;
    // Makes the button the one that Return presses; the button that was the default before no longer is.
    virtual void SetDefaultButton(std::string_view button) = 0;

    virtual void Center() = 0;
    virtual void BringToFront() = 0;
    virtual void Close() = 0;
    virtual bool IsVisible() const = 0;

    // Runs the window modally until StopModal; returns the code given to it.
    virtual int RunModal() = 0;
    virtual void StopModal(int code) = 0;
};

// What an alert tells the owner, shown by its icon.
enum class AlertKind { kInformation, kQuestion, kCritical };

struct AlertSpec {
    std::string title;
    std::string message;
    std::string defaultButton;
    std::optional<std::string> alternateButton;
    AlertKind kind = AlertKind::kInformation;
};

// Return values of an alert.
inline constexpr int kAlertDefault = 1;
inline constexpr int kAlertAlternate = 0;

class Toolkit {
public:
    virtual ~Toolkit() = default;

    // Loads the window described by ui/<name>.ui. It starts hidden.
    virtual std::unique_ptr<Window> LoadWindow(std::string_view name) = 0;

    // Shows a modal alert and returns kAlertDefault or kAlertAlternate.
    virtual int Alert(const AlertSpec& alert) = 0;
};

}  // namespace platform

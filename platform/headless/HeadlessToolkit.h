// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/StringTable.h"
#include "platform/Toolkit.h"
#include "platform/headless/HeadlessEventLoop.h"

namespace platform {

class HeadlessToolkit;

// A window held in memory, with the controls its interface description declares. Besides the program's
// side (platform::Window) it offers what a person does: type into a field, click, pick an item.
class HeadlessWindow : public Window {
public:
    struct Control {
        std::string widgetClass;
        std::string text;
        bool enabled = true;
        bool hidden = false;
        bool checked = false;
        std::vector<std::string> items;
        int selectedIndex = -1;
        int tag = 0;        // radio buttons: the cell's tag
        std::string group;  // radio buttons: the group they belong to
        std::function<void()> action;
        TableSource* tableSource = nullptr;
        int tableReloads = 0;
        bool isDefault = false;            // buttons: the one that Return presses
        bool allSelected = false;          // text fields: the whole text is selected
        std::string labelFor;              // labels: the control that the label names (its buddy), if any
        std::vector<std::string> members;  // group boxes: the controls inside
    };

    HeadlessWindow(HeadlessToolkit& toolkit, std::string name, std::map<std::string, Control, std::less<>> controls);
    ~HeadlessWindow() override;

    void SetText(std::string_view control, const std::string& text) override;
    std::string Text(std::string_view control) const override;
    void SelectAllText(std::string_view field) override;
    void SetEnabled(std::string_view control, bool enabled) override;
    bool IsEnabled(std::string_view control) const override;
    void SetHidden(std::string_view control, bool hidden) override { Find(control).hidden = hidden; }
    bool IsHidden(std::string_view control) const override { return ControlNamed(control).hidden; }
    void SetChecked(std::string_view control, bool checked) override;
    bool IsChecked(std::string_view control) const override;
    void SelectRadioTag(std::string_view group, int tag) override;
    int SelectedRadioTag(std::string_view group) const override;
    void ComboRemoveAll(std::string_view combo) override;
    void ComboAddItem(std::string_view combo, const std::string& text) override;
    int ComboCount(std::string_view combo) const override;
    void ComboSelect(std::string_view combo, int index) override;
    int ComboSelectedIndex(std::string_view combo) const override;
    void SetTableSource(std::string_view table, TableSource* source) override;
    void ReloadTable(std::string_view table) override;
    void OnAction(std::string_view control, std::function<void()> action) override;
    void OnTextChanged(std::function<void(std::string_view field)> notice) override;
    void SetDefaultButton(std::string_view button) override;
    void Center() override { centered_ = true; }
    void BringToFront() override { visible_ = true; }
    void Close() override { visible_ = false; }
    bool IsVisible() const override { return visible_; }
    int RunModal() override;
    void StopModal(int code) override;

    // A person's side. Acting on a disabled or hidden control does nothing, as on screen.
    void TypeText(std::string_view field, const std::string& text);
    // Types at the end of the field's text, or in place of it when the whole text is selected.
    void TypeMore(std::string_view field, const std::string& text);
    // Presses Return: clicks the default button, if the window has one.
    void PressReturn();
    void Click(std::string_view control);
    void PickComboItem(std::string_view combo, int index);
    void PickRadioTag(std::string_view group, int tag);
    // Closes the window from its title bar: a quit request when no other window is visible, which the
    // application may refuse (the window then stays open).
    void CloseByOwner();

    const std::string& Name() const { return name_; }
    bool WasCentered() const { return centered_; }
    bool HasControl(std::string_view name) const { return controls_.find(name) != controls_.end(); }
    // Every named control of the window, the window itself and its button groups among them, in name order.
    std::vector<std::string> ControlNames() const;
    // The name of the button that Return presses, or empty.
    std::string DefaultButton() const;
    const std::vector<std::string>& ComboItems(std::string_view combo) const;
    const Control& ControlNamed(std::string_view name) const;

private:
    friend class HeadlessToolkit;
    Control& Find(std::string_view name);
    // As in the Qt toolkit, a label is enabled while any of the controls that it names is: its buddy, or the
    // buttons in the group box that is its buddy. Only the labels of the controls changed follow (all when
    // none is named), as in Qt, where a label set on its own keeps its state until its control changes.
    void LetLabelsFollowTheirControls(const std::vector<std::string>& changed);

    HeadlessToolkit& toolkit_;
    std::string name_;
    std::map<std::string, Control, std::less<>> controls_;
    std::function<void(std::string_view)> textNotice_;
    bool visible_ = false;
    bool centered_ = false;
    bool inModal_ = false;
    std::optional<int> modalCode_;
};

// An alert as the program showed it, with the answer it got.
struct ShownAlert {
    AlertSpec spec;
    int answer = kAlertDefault;
};

// The toolkit of tests. Windows come from the real interface descriptions (ui/<name>.ui), so a control
// that the program names and the description lacks fails the test. As in the Qt toolkit, the static texts of
// labels, buttons and group boxes are looked up in the string table. Alerts take their answers from a queue;
// an alert with no queued answer gets the default button and is counted as unanswered. Modal runs call the
// hook that the test registered for that window, which acts inside the run and stops it.
class HeadlessToolkit : public Toolkit {
public:
    HeadlessToolkit(HeadlessEventLoop& loop, std::string uiDirectory, const StringTable& texts);

    std::unique_ptr<Window> LoadWindow(std::string_view name) override;
    int Alert(const AlertSpec& alert) override;

    void AnswerNextAlert(int answer) { answers_.push_back(answer); }
    // Runs inside the modal run of the named window; it acts on the window and calls StopModal.
    void OnModalRun(const std::string& window, std::function<void(HeadlessWindow&)> hook);
    // Runs while an alert is open, before it is answered.
    void OnAlert(std::function<void(const AlertSpec&)> hook) { alertHook_ = std::move(hook); }

    const std::vector<ShownAlert>& Alerts() const { return alerts_; }
    void ClearAlerts() { alerts_.clear(); }
    int UnansweredAlerts() const { return unanswered_; }
    // The open window of this name that was loaded last, or null.
    HeadlessWindow* FindWindow(std::string_view name) const;
    // Every window loaded so far, by name, in load order.
    std::vector<std::string> LoadedWindowNames() const { return loadedNames_; }

private:
    friend class HeadlessWindow;
    int RunModalHook(HeadlessWindow& window);
    void Forget(HeadlessWindow* window);

    HeadlessEventLoop& loop_;
    std::string uiDirectory_;
    const StringTable& texts_;
    std::deque<int> answers_;
    std::vector<ShownAlert> alerts_;
    int unanswered_ = 0;
    std::function<void(const AlertSpec&)> alertHook_;
    std::map<std::string, std::function<void(HeadlessWindow&)>, std::less<>> modalHooks_;
    std::vector<HeadlessWindow*> windows_;
    std::vector<std::string> loadedNames_;
};

}  // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless/HeadlessToolkit.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "platform/headless/XmlText.h"

namespace platform {
namespace {

using Controls = std::map<std::string, HeadlessWindow::Control, std::less<>>;

std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("no interface description " + path);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// What a widget declares about itself before its first child or its end.
void ReadOwnProperties(std::string_view segment, HeadlessWindow::Control& control) {
    static const std::regex text(R"re(<property name="text">\s*<string[^>]*>([^<]*)</string>)re");
    static const std::regex disabled(R"re(<property name="enabled">\s*<bool>false</bool>)re");
    static const std::regex checked(R"re(<property name="checked">\s*<bool>true</bool>)re");
    static const std::regex tag(R"re(<property name="tag"[^>]*>\s*<number>(-?\d+)</number>)re");
    static const std::regex group(R"re(<attribute name="buttonGroup">\s*<string[^>]*>(\w+)</string>)re");
    static const std::regex isDefault(R"re(<property name="default">\s*<bool>true</bool>)re");
    const std::string own(segment);
    std::smatch match;
    if (std::regex_search(own, match, text)) {
        control.text = UnescapeXml(match[1]);
    }
    control.enabled = !std::regex_search(own, disabled);
    control.checked = std::regex_search(own, checked);
    if (std::regex_search(own, match, tag)) {
        control.tag = std::stoi(match[1]);
    }
    if (std::regex_search(own, match, group)) {
        control.group = match[1];
    }
    control.isDefault = std::regex_search(own, isDefault);
}

Controls ParseInterfaceDescription(const std::string& xml) {
    Controls controls;
    static const std::regex widget(R"re(<widget class="(\w+)" name="(\w+)")re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), widget); it != std::sregex_iterator(); ++it) {
        const auto ownStart = static_cast<std::size_t>(it->position() + it->length());
        const auto ownEnd = std::min(xml.find("<widget ", ownStart), xml.find("</widget>", ownStart));
        HeadlessWindow::Control control;
        control.widgetClass = (*it)[1];
        ReadOwnProperties(std::string_view(xml).substr(ownStart, ownEnd - ownStart), control);
        controls.emplace((*it)[2], std::move(control));
    }
    static const std::regex buttonGroup(R"re(<buttongroup name="(\w+)")re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), buttonGroup); it != std::sregex_iterator(); ++it) {
        HeadlessWindow::Control control;
        control.widgetClass = "QButtonGroup";
        controls.emplace((*it)[1], std::move(control));
    }
    return controls;
}

}  // namespace

HeadlessWindow::HeadlessWindow(HeadlessToolkit& toolkit, std::string name, Controls controls)
    : toolkit_(toolkit), name_(std::move(name)), controls_(std::move(controls)) {}

HeadlessWindow::~HeadlessWindow() {
    toolkit_.Forget(this);
}

HeadlessWindow::Control& HeadlessWindow::Find(std::string_view name) {
    auto it = controls_.find(name);
    if (it == controls_.end()) {
        throw std::logic_error("window " + name_ + " has no control " + std::string(name));
    }
    return it->second;
}

const HeadlessWindow::Control& HeadlessWindow::ControlNamed(std::string_view name) const {
    return const_cast<HeadlessWindow*>(this)->Find(name);
}

void HeadlessWindow::SetText(std::string_view control, const std::string& text) {
    auto& target = Find(control);
    target.text = text;
    target.allSelected = false;
}
std::string HeadlessWindow::Text(std::string_view control) const {
    return ControlNamed(control).text;
}
void HeadlessWindow::SelectAllText(std::string_view field) {
    Find(field).allSelected = true;
}

void HeadlessWindow::SetEnabled(std::string_view control, bool enabled) {
    Find(control).enabled = enabled;
}
bool HeadlessWindow::IsEnabled(std::string_view control) const {
    return ControlNamed(control).enabled;
}
void HeadlessWindow::SetChecked(std::string_view control, bool checked) {
    Find(control).checked = checked;
}
bool HeadlessWindow::IsChecked(std::string_view control) const {
    return ControlNamed(control).checked;
}

void HeadlessWindow::SelectRadioTag(std::string_view group, int tag) {
    Find(group);
    for (auto& [name, control] : controls_) {
        if (control.group == group) {
            control.checked = control.tag == tag;
        }
    }
}

int HeadlessWindow::SelectedRadioTag(std::string_view group) const {
    ControlNamed(group);
    for (const auto& [name, control] : controls_) {
        if (control.group == group && control.checked) {
            return control.tag;
        }
    }
    return -1;
}

void HeadlessWindow::ComboRemoveAll(std::string_view combo) {
    auto& control = Find(combo);
    control.items.clear();
    control.selectedIndex = -1;
}

void HeadlessWindow::ComboAddItem(std::string_view combo, const std::string& text) {
    Find(combo).items.push_back(text);
}
int HeadlessWindow::ComboCount(std::string_view combo) const {
    return static_cast<int>(ControlNamed(combo).items.size());
}

void HeadlessWindow::ComboSelect(std::string_view combo, int index) {
    auto& control = Find(combo);
    control.selectedIndex = index >= 0 && index < static_cast<int>(control.items.size()) ? index : -1;
}

int HeadlessWindow::ComboSelectedIndex(std::string_view combo) const {
    return ControlNamed(combo).selectedIndex;
}

const std::vector<std::string>& HeadlessWindow::ComboItems(std::string_view combo) const {
    return ControlNamed(combo).items;
}

void HeadlessWindow::SetTableSource(std::string_view table, TableSource* source) {
    Find(table).tableSource = source;
}
void HeadlessWindow::ReloadTable(std::string_view table) {
    ++Find(table).tableReloads;
}

void HeadlessWindow::OnAction(std::string_view control, std::function<void()> action) {
    Find(control).action = std::move(action);
}

void HeadlessWindow::OnTextChanged(std::function<void(std::string_view)> notice) {
    textNotice_ = std::move(notice);
}

void HeadlessWindow::SetDefaultButton(std::string_view button) {
    Find(button);
    for (auto& [name, control] : controls_) {
        control.isDefault = name == button;
    }
}

std::string HeadlessWindow::DefaultButton() const {
    for (const auto& [name, control] : controls_) {
        if (control.isDefault) {
            return name;
        }
    }
    return {};
}

int HeadlessWindow::RunModal() {
    visible_ = true;
    inModal_ = true;
    modalCode_.reset();
    const int code = toolkit_.RunModalHook(*this);
    inModal_ = false;
    return code;
}

void HeadlessWindow::StopModal(int code) {
    if (!inModal_) {
        throw std::logic_error("StopModal outside a modal run of " + name_);
    }
    modalCode_ = code;
}

void HeadlessWindow::TypeText(std::string_view field, const std::string& text) {
    auto& control = Find(field);
    if (!control.enabled || control.hidden) {
        return;
    }
    control.text = text;
    control.allSelected = false;
    if (textNotice_) {
        textNotice_(field);
    }
}

void HeadlessWindow::TypeMore(std::string_view field, const std::string& text) {
    auto& control = Find(field);
    const std::string kept = control.allSelected ? std::string() : control.text;
    TypeText(field, kept + text);
}

void HeadlessWindow::PressReturn() {
    const std::string button = DefaultButton();
    if (!button.empty()) {
        Click(button);
    }
}

void HeadlessWindow::Click(std::string_view control) {
    auto& target = Find(control);
    if (!target.enabled || target.hidden || !visible_) {
        return;
    }
    if (target.widgetClass == "QCheckBox") {
        target.checked = !target.checked;
    }
    if (target.action) {
        auto action = target.action;  // the action may close and destroy this window
        action();
    }
}

void HeadlessWindow::PickComboItem(std::string_view combo, int index) {
    if (Find(combo).enabled) {
        ComboSelect(combo, index);
    }
}

void HeadlessWindow::PickRadioTag(std::string_view group, int tag) {
    auto& control = Find(group);
    if (!control.enabled) {
        return;
    }
    SelectRadioTag(group, tag);
    if (control.action) {
        auto action = control.action;
        action();
    }
}

// As on screen, closing the last visible window is a quit request, and a refusal keeps it open.
void HeadlessWindow::CloseByOwner() {
    const bool anotherVisible = std::any_of(toolkit_.windows_.begin(), toolkit_.windows_.end(), [this](auto* window) {
        return window != this && window->IsVisible();
    });
    if (!anotherVisible && !toolkit_.loop_.RequestQuitByOwner()) {
        return;
    }
    if (inModal_) {
        StopModal(kModalCancel);
    }
    visible_ = false;
}

HeadlessToolkit::HeadlessToolkit(HeadlessEventLoop& loop, std::string uiDirectory)
    : loop_(loop), uiDirectory_(std::move(uiDirectory)) {}

std::unique_ptr<Window> HeadlessToolkit::LoadWindow(std::string_view name) {
    const std::string windowName(name);
    auto controls = ParseInterfaceDescription(ReadWholeFile(uiDirectory_ + "/" + windowName + ".ui"));
    auto window = std::make_unique<HeadlessWindow>(*this, windowName, std::move(controls));
    windows_.push_back(window.get());
    loadedNames_.push_back(windowName);
    return window;
}

int HeadlessToolkit::Alert(const AlertSpec& alert) {
    loop_.EnterModal();
    if (alertHook_) {
        alertHook_(alert);
    }
    int answer = kAlertDefault;
    if (answers_.empty()) {
        ++unanswered_;
    } else {
        answer = answers_.front();
        answers_.pop_front();
    }
    if (answer == kAlertAlternate && !alert.alternateButton) {
        answer = kAlertDefault;
    }
    alerts_.push_back({alert, answer});
    loop_.LeaveModal();
    return answer;
}

void HeadlessToolkit::OnModalRun(const std::string& window, std::function<void(HeadlessWindow&)> hook) {
    modalHooks_[window] = std::move(hook);
}

int HeadlessToolkit::RunModalHook(HeadlessWindow& window) {
    loop_.EnterModal();
    auto hook = modalHooks_.find(window.Name());
    if (hook != modalHooks_.end()) {
        hook->second(window);
    }
    loop_.LeaveModal();
    if (!window.modalCode_) {
        throw std::logic_error("the modal run of " + window.Name() + " was never stopped");
    }
    return *window.modalCode_;
}

HeadlessWindow* HeadlessToolkit::FindWindow(std::string_view name) const {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if ((*it)->Name() == name) {
            return *it;
        }
    }
    return nullptr;
}

void HeadlessToolkit::Forget(HeadlessWindow* window) {
    std::erase(windows_, window);
}

}  // namespace platform

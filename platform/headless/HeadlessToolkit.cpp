// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless/HeadlessToolkit.h"

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <stdexcept>

namespace platform {
namespace {

using Controls = std::map<std::string, HeadlessWindow::Control, std::less<>>;

// Simulates the toolkit without a screen. A window's .ui file is parsed into a map of control
// records, and from then on setters, getters and the simulated owner's clicks and typing work on
// that map. The toolkit keeps unowned pointers to the live windows, which closing and lookup by
// name rely on. A modal run or an alert does not wait: it calls a hook that plays the owner while
// the event loop counts as modal, then returns the recorded code or answer. A hook for a modal run
// must therefore bring about StopModal before it returns.
constexpr const char* kButtonGroup = "QButtonGroup";

std::string Utf8(QStringView text) {
    return text.toString().toStdString();
}

// The classes whose static text the Qt toolkit looks up in the string table when it loads a window.
bool HasLookedUpText(std::string_view widgetClass) {
    static constexpr std::string_view classes[] = {
        "QLabel", "QPushButton", "QCheckBox", "QRadioButton", "QToolButton", "QCommandLinkButton", "QGroupBox"};
    return std::find(std::begin(classes), std::end(classes), widgetClass) != std::end(classes);
}

// Reads the value element of a <property> or <attribute> and skips whatever follows it.
QString ReadValue(QXmlStreamReader& xml) {
    // Must leave the reader at the end of the property element. The callers' readNextStartElement
    // loops count on each element being consumed whole; stopping earlier would make them take
    // leftover children for siblings.
    QString value;
    if (xml.readNextStartElement()) {
        value = xml.readElementText(QXmlStreamReader::SkipChildElements);
        while (xml.readNextStartElement()) {
            xml.skipCurrentElement();
        }
    }
    return value;
}

// One property that the widget declares for itself (not one of its items', rows' or children's).
void ReadProperty(QXmlStreamReader& xml, HeadlessWindow::Control& control, const StringTable& texts) {
    // Taken before ReadValue, which moves the reader on and so loses the attributes of this
    // element.
    const auto name = xml.attributes().value(QStringLiteral("name")).toString();
    const QString value = ReadValue(xml);
    const bool isTrue = value == QStringLiteral("true");
    const bool isTitle = name == QStringLiteral("title") && control.widgetClass == "QGroupBox";
    if (name == QStringLiteral("text") || isTitle) {
        // Looked-up classes treat the text in the file as a key; other classes, such as QLineEdit,
        // keep it literally. A group box's title is stored as its text, so Text and SetText reach
        // it under the same name.
        control.text = HasLookedUpText(control.widgetClass) ? texts.Text(Utf8(value)) : Utf8(value);
    } else if (name == QStringLiteral("enabled")) {
        control.enabled = isTrue;
    } else if (name == QStringLiteral("checked")) {
        control.checked = isTrue;
    } else if (name == QStringLiteral("tag")) {
        control.tag = value.toInt();
    } else if (name == QStringLiteral("default")) {
        control.isDefault = isTrue;
    } else if (name == QStringLiteral("buddy") || name == QStringLiteral("labelFor")) {
        control.labelFor = Utf8(value);
    }
}

// Declared ahead because ReadWidget and ReadNested call each other.
void ReadNested(QXmlStreamReader& xml, Controls& controls, const StringTable& texts);

// A <widget> element: its own properties and attributes, then the widgets inside it (through its layouts).
void ReadWidget(QXmlStreamReader& xml, Controls& controls, const StringTable& texts) {
    HeadlessWindow::Control control;
    // Set before any property is read, since ReadProperty chooses by class whether a text is
    // looked up and whether a title counts.
    control.widgetClass = Utf8(xml.attributes().value(QStringLiteral("class")));
    const std::string name = Utf8(xml.attributes().value(QStringLiteral("name")));
    // Collected apart from `controls` so that the names can be listed as members. Nested widgets
    // hand their own contents up as well, so members covers every depth: a box holding a frame
    // with a button lists both the frame and the button.
    Controls inside;
    while (xml.readNextStartElement()) {
        if (xml.name() == QStringLiteral("property")) {
            ReadProperty(xml, control, texts);
        } else if (xml.name() == QStringLiteral("attribute") &&
                   xml.attributes().value(QStringLiteral("name")) == QStringLiteral("buttonGroup")) {
            control.group = Utf8(ReadValue(xml));
        } else {
            ReadNested(xml, inside, texts);
        }
    }
    for (auto& [innerName, inner] : inside) {
        control.members.push_back(innerName);
        // emplace keeps an entry that is already there, so with a duplicate name the first one
        // added stays; inner widgets are added before the widget around them.
        controls.emplace(innerName, std::move(inner));
    }
    controls.emplace(name, std::move(control));
}

// Any other element: the widgets and button groups somewhere inside it.
void ReadNested(QXmlStreamReader& xml, Controls& controls, const StringTable& texts) {
    if (xml.name() == QStringLiteral("widget")) {
        ReadWidget(xml, controls, texts);
        return;
    }
    // A button group is no widget but gets a record of its own, so that group names pass Find and
    // can carry an action. Its cells point to it through their `group` field.
    if (xml.name() == QStringLiteral("buttongroup")) {
        HeadlessWindow::Control group;
        group.widgetClass = kButtonGroup;
        controls.emplace(Utf8(xml.attributes().value(QStringLiteral("name"))), std::move(group));
        xml.skipCurrentElement();
        return;
    }
    // Layouts, items and other wrappers are only passed through. Properties met on the way, such
    // as the texts of a combo box's items, are not read.
    while (xml.readNextStartElement()) {
        ReadNested(xml, controls, texts);
    }
}

Controls ReadInterfaceDescription(const std::string& path, const StringTable& texts) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("no interface description " + path);
    }
    QXmlStreamReader xml(&file);
    Controls controls;
    if (xml.readNextStartElement()) {
        ReadNested(xml, controls, texts);
    }
    // The read loops simply end at malformed XML, so the error shows only here; the partly filled
    // map is dropped by the throw.
    if (xml.hasError()) {
        throw std::runtime_error(path + ": " + xml.errorString().toStdString());
    }
    return controls;
}

}  // namespace

HeadlessWindow::HeadlessWindow(HeadlessToolkit& toolkit, std::string name, Controls controls)
    : toolkit_(toolkit), name_(std::move(name)), controls_(std::move(controls)) {
    // An empty list means all labels, which brings their state in line with what the file gave the
    // controls.
    LetLabelsFollowTheirControls({});
}

// Recomputes the enabled state of each label tied to a control. With a non-empty `changed`, only
// labels that follow one of those controls are touched. A label naming a control that the window
// lacks throws from Find.
void HeadlessWindow::LetLabelsFollowTheirControls(const std::vector<std::string>& changed) {
    for (auto& [name, label] : controls_) {
        if (label.widgetClass != "QLabel" || label.labelFor.empty()) {
            continue;
        }
        const Control& target = Find(label.labelFor);
        std::vector<std::string> named = {label.labelFor};
        if (target.widgetClass == "QGroupBox") {
            // A label of a group box follows the buttons inside the box, not the box itself. Any
            // class name containing "Button" counts, so QRadioButton and QPushButton do and
            // QLineEdit does not.
            named = {};
            for (const std::string& member : target.members) {
                if (ControlNamed(member).widgetClass.find("Button") != std::string::npos) {
                    named.push_back(member);
                }
            }
        }
        const auto isNamed = [&named](const std::string& control) {
            return std::find(named.begin(), named.end(), control) != named.end();
        };
        if (!changed.empty() && std::none_of(changed.begin(), changed.end(), isNamed)) {
            continue;
        }
        // One enabled control is enough: with two radio buttons, one enabled and one not, the
        // label stays enabled.
        label.enabled = std::any_of(
            named.begin(), named.end(), [this](const std::string& control) { return ControlNamed(control).enabled; });
    }
}

// Removes the pointer that LoadWindow stored, so the toolkit's list does not keep a destroyed
// window. The toolkit must outlive its windows.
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
    // Find changes nothing, and the result is const again, so the cast only saves a second copy of
    // the lookup.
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

// As in Qt, a radio group is enabled when all its cells are, and enabling it enables them.
// A group box enables and disables the controls inside it with itself.
void HeadlessWindow::SetEnabled(std::string_view control, bool enabled) {
    auto& target = Find(control);
    std::vector<std::string> changed = {std::string(control)};
    if (target.widgetClass != kButtonGroup) {
        target.enabled = enabled;
        // Members already include the deeper levels, so one pass reaches them all. Their
        // individual states are overwritten, not remembered: enabling a box also enables a member
        // that was disabled on its own before.
        changed.insert(changed.end(), target.members.begin(), target.members.end());
    } else {
        for (auto& [name, cell] : controls_) {
            if (cell.group == control) {
                changed.push_back(name);
            }
        }
    }
    for (const std::string& name : changed) {
        Find(name).enabled = enabled;
    }
    // Comes last because labels inside a group box were just set along with it; those that follow
    // a changed control get their state from that control here.
    LetLabelsFollowTheirControls(changed);
}
bool HeadlessWindow::IsEnabled(std::string_view control) const {
    const auto& target = ControlNamed(control);
    if (target.widgetClass != kButtonGroup) {
        return target.enabled;
    }
    // Entries outside the group pass the test, so only cells decide, and a group without cells
    // counts as enabled.
    return std::all_of(controls_.begin(), controls_.end(), [control](const auto& entry) {
        return entry.second.group != control || entry.second.enabled;
    });
}
void HeadlessWindow::SetChecked(std::string_view control, bool checked) {
    Find(control).checked = checked;
}
bool HeadlessWindow::IsChecked(std::string_view control) const {
    return ControlNamed(control).checked;
}

void HeadlessWindow::SelectRadioTag(std::string_view group, int tag) {
    // Called only for its check: a misspelt group throws instead of silently matching no cell.
    Find(group);
    for (auto& [name, control] : controls_) {
        if (control.group == group) {
            // Checks the matching cell and clears the others. A tag that no cell has clears the
            // whole group, and SelectedRadioTag then returns -1.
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
    // An index out of range clears the selection: with three items, 2 selects the last and 3 gives
    // -1.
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
    // An unknown name throws here, before the loop could take the default away from the present
    // button.
    Find(button);
    for (auto& [name, control] : controls_) {
        control.isDefault = name == button;
    }
}

std::vector<std::string> HeadlessWindow::ControlNames() const {
    std::vector<std::string> names;
    for (const auto& entry : controls_) {
        names.push_back(entry.first);
    }
    return names;
}

std::string HeadlessWindow::DefaultButton() const {
    // The map is sorted by name, so if the file marks several buttons as default, the first by
    // name is returned. Empty when there is none.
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
    // Forgets the code of an earlier run, so that RunModalHook can tell whether this run was
    // stopped.
    modalCode_.reset();
    const int code = toolkit_.RunModalHook(*this);
    inModal_ = false;
    return code;
}

void HeadlessWindow::StopModal(int code) {
    if (!inModal_) {
        throw std::logic_error("StopModal outside a modal run of " + name_);
    }
    // Only records the code. The hook carries on after this call, and a second call in the same
    // run replaces the code.
    modalCode_ = code;
}

void HeadlessWindow::TypeText(std::string_view field, const std::string& text) {
    auto& control = Find(field);
    // Input to a disabled or hidden field is dropped, and no notice is sent.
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
    // Typing replaces a full selection and otherwise appends: after "abc", typing "x" gives "x"
    // when all was selected and "abcx" when not. TypeText clears the selection, so the next call
    // appends.
    const std::string kept = control.allSelected ? std::string() : control.text;
    TypeText(field, kept + text);
}

void HeadlessWindow::PressReturn() {
    const std::string button = DefaultButton();
    if (!button.empty()) {
        // Goes through Click, so a disabled or hidden default button ignores Return.
        Click(button);
    }
}

void HeadlessWindow::Click(std::string_view control) {
    auto& target = Find(control);
    if (!target.enabled || target.hidden || !visible_) {
        return;
    }
    if (target.widgetClass == "QCheckBox") {
        // Toggled before the action runs, so that the action reads the new state.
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

// The owner clicks the cell with the tag, which must be enabled and shown.
void HeadlessWindow::PickRadioTag(std::string_view group, int tag) {
    auto& control = Find(group);
    const bool clickable = std::any_of(controls_.begin(), controls_.end(), [group, tag](const auto& entry) {
        const auto& cell = entry.second;
        return cell.group == group && cell.tag == tag && cell.enabled && !cell.hidden;
    });
    if (!clickable) {
        return;
    }
    // The cell is selected first, so the action already sees the new tag. The action is the one
    // set on the group's name, not on the cell, and is copied because it may destroy this window.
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
    // The quit handler is asked only when no other window is visible. It is asked before anything
    // changes, so a refusal leaves the window shown and its modal run going.
    if (!anotherVisible && !toolkit_.loop_.RequestQuitByOwner()) {
        return;
    }
    if (inModal_) {
        // Closing a window in its modal run ends that run as a cancel.
        StopModal(kModalCancel);
    }
    visible_ = false;
}

HeadlessToolkit::HeadlessToolkit(HeadlessEventLoop& loop, std::string uiDirectory, const StringTable& texts)
    : loop_(loop), uiDirectory_(std::move(uiDirectory)), texts_(texts) {}

std::unique_ptr<Window> HeadlessToolkit::LoadWindow(std::string_view name) {
    const std::string windowName(name);
    auto controls = ReadInterfaceDescription(uiDirectory_ + "/" + windowName + ".ui", texts_);
    auto window = std::make_unique<HeadlessWindow>(*this, windowName, std::move(controls));
    // The list does not own the window; the caller does. It is entered only once fully
    // constructed, because a constructor that throws runs no destructor to take it out again.
    windows_.push_back(window.get());
    loadedNames_.push_back(windowName);
    return window;
}

int HeadlessToolkit::Alert(const AlertSpec& alert) {
    // Work and ticks that fall due while the hook runs are held, as behind a real alert.
    loop_.EnterModal();
    if (alertHook_) {
        alertHook_(alert);
    }
    int answer = kAlertDefault;
    if (answers_.empty()) {
        // With no answer queued the alert takes its default button, and the count lets a test
        // notice it.
        ++unanswered_;
    } else {
        answer = answers_.front();
        answers_.pop_front();
    }
    // An alert without an alternate button cannot return that answer; the corrected one is
    // recorded and returned.
    if (answer == kAlertAlternate && !alert.alternateButton) {
        answer = kAlertDefault;
    }
    alerts_.push_back({alert, answer});
    loop_.LeaveModal();
    return answer;
}

void HeadlessToolkit::OnModalRun(const std::string& window, std::function<void(HeadlessWindow&)> hook) {
    // One hook per window name: setting another replaces it, and it stays in place for later runs.
    modalHooks_[window] = std::move(hook);
}

int HeadlessToolkit::RunModalHook(HeadlessWindow& window) {
    loop_.EnterModal();
    auto hook = modalHooks_.find(window.Name());
    if (hook != modalHooks_.end()) {
        hook->second(window);
    }
    // Left before the check below, so that its exception does not leave the loop holding work.
    loop_.LeaveModal();
    // Reached without a code when the window has no hook or its hook never stopped the run. A real
    // window would wait for the owner; here nothing more could happen, so it throws.
    if (!window.modalCode_) {
        throw std::logic_error("the modal run of " + window.Name() + " was never stopped");
    }
    return *window.modalCode_;
}

HeadlessWindow* HeadlessToolkit::FindWindow(std::string_view name) const {
    // Searches from the newest, so when a window was loaded twice the later one is found. Hidden
    // windows count too; null when no live window has the name.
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

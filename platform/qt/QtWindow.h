// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Toolkit.h"
#include "platform/qt/QtEventLoop.h"

class QEventLoop;

namespace platform {

// A window of the Qt toolkit over the widget built from its Qt Designer description. Controls are found by
// objectName; a name that the window lacks, or a control of the wrong kind, is a programming error (qFatal).
//
// - Text: QLineEdit and QLabel. Every named QLineEdit sends the text-change notice when the owner edits it
//   (textEdited); SetText sends none.
// - Buttons and check boxes: QAbstractButton; the action runs on clicked. The default button is a
//   QPushButton; on a dialog Return presses it.
// - Radio groups: QButtonGroup declared in the description, each of its buttons carrying its tag in the
//   dynamic int property "tag"; the action runs on idClicked. SetEnabled on a group applies to its buttons.
// - Combo box: QComboBox; adding an item never changes the selection.
// - Table view: QTableView whose dynamic string-list property "columnIdentifiers" names its columns, in
//   order, for the TableSource; "columnTitles", when present, heads them.
//
// Closing the window from its title bar (or Escape on a dialog) while no other window is visible is a quit
// request: a refusal keeps the window open. Close() from the program hides it and is no quit request.
// A modal run ends with the window hidden; it answers the code given to StopModal, or kModalCancel when the
// window was closed instead. Windows must be dropped before the QApplication.
class QtWindow : public QObject, public Window {
public:
    QtWindow(QtEventLoop& loop, std::unique_ptr<QWidget> widget);
    ~QtWindow() override;

    void SetText(std::string_view control, const std::string& text) override;
    std::string Text(std::string_view control) const override;
    void SelectAllText(std::string_view field) override;
    void SetEnabled(std::string_view control, bool enabled) override;
    bool IsEnabled(std::string_view control) const override;
    void SetHidden(std::string_view control, bool hidden) override;
    bool IsHidden(std::string_view control) const override;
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
    void Center() override;
    void BringToFront() override;
    void Close() override;
    bool IsVisible() const override;
    int RunModal() override;
    void StopModal(int code) override;

    // The window's widget, for tests and for placing the window.
    QWidget& Widget() const { return *widget_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Deferred, since the program may drop a window from inside one of its own actions.
    struct DeleteLater {
        void operator()(QWidget* widget) const { widget->deleteLater(); }
    };

    QObject& FindObject(std::string_view name) const;
    template <typename Control>
    Control& Find(std::string_view name) const;
    void ConnectTextFields();
    bool AgreesToOwnerClose();
    void EndModalRun();
    // Makes a shown window tall enough for its wrapped texts at its width.
    void GrowToFitWrappedTexts();

    QtEventLoop& loop_;
    std::unique_ptr<QWidget, DeleteLater> widget_;
    std::function<void(std::string_view)> textNotice_;
    std::map<std::string, QMetaObject::Connection, std::less<>> actions_;
    QEventLoop* modalLoop_ = nullptr;
    std::optional<int> stopCode_;
};

}  // namespace platform

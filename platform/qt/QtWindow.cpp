// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtWindow.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The cells of a table view, asked of the program's TableSource by column identifier.
class TableSourceModel : public QAbstractTableModel {
public:
    TableSourceModel(const QStringList& identifiers, QStringList titles, QObject* parent)
        : QAbstractTableModel(parent), titles_(std::move(titles)) {
        for (const QString& identifier : identifiers) {
            identifiers_.push_back(identifier.toStdString());
        }
    }

    void SetSource(TableSource* source) {
        beginResetModel();
        source_ = source;
        endResetModel();
    }

    void Reload() {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() || source_ == nullptr ? 0 : source_->NumberOfRows();
    }

    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(identifiers_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || source_ == nullptr || !index.isValid()) {
            return {};
        }
        const auto& identifier = identifiers_[static_cast<std::size_t>(index.column())];
        return QString::fromStdString(source_->CellText(identifier, index.row()));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < titles_.size()) {
            return titles_[section];
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    std::vector<std::string> identifiers_;
    QStringList titles_;
    TableSource* source_ = nullptr;
};

bool IsOrdinaryWindow(const QWidget& widget) {
    return widget.windowType() == Qt::Window || widget.windowType() == Qt::Dialog;
}

bool AnotherWindowVisible(const QWidget& window) {
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [&window](const QWidget* other) {
        return other != &window && other->isVisible() && IsOrdinaryWindow(*other);
    });
}

bool IsEscapeOnDialog(const QObject& watched, const QEvent& event) {
    return event.type() == QEvent::KeyPress && static_cast<const QKeyEvent&>(event).key() == Qt::Key_Escape &&
           qobject_cast<const QDialog*>(&watched) != nullptr;
}

}  // namespace

QtWindow::QtWindow(QtEventLoop& loop, std::unique_ptr<QWidget> widget) : loop_(loop), widget_(widget.release()) {
    widget_->installEventFilter(this);
    ConnectTextFields();
}

QtWindow::~QtWindow() {
    widget_->hide();
}

QObject& QtWindow::FindObject(std::string_view name) const {
    auto* found = widget_->findChild<QObject*>(ToQString(name));
    if (found == nullptr) {
        qFatal("window %s has no control %.*s",
               qPrintable(widget_->objectName()),
               static_cast<int>(name.size()),
               name.data());
    }
    return *found;
}

template <typename Control>
Control& QtWindow::Find(std::string_view name) const {
    QObject& found = FindObject(name);
    auto* control = qobject_cast<Control*>(&found);
    if (control == nullptr) {
        qFatal("control %.*s of window %s is a %s, not a %s",
               static_cast<int>(name.size()),
               name.data(),
               qPrintable(widget_->objectName()),
               found.metaObject()->className(),
               Control::staticMetaObject.className());
    }
    return *control;
}

// The fields that the description names; the line edits inside other controls (spin boxes) are not fields.
void QtWindow::ConnectTextFields() {
    for (QLineEdit* field : widget_->findChildren<QLineEdit*>()) {
        std::string name = field->objectName().toStdString();
        if (name.empty() || name.starts_with("qt_")) {
            continue;
        }
        connect(field, &QLineEdit::textEdited, this, [this, name = std::move(name)] {
            if (auto notice = textNotice_) {  // a copy: the notice may drop this window
                notice(name);
            }
        });
    }
}

// A wrapped text that needs more lines than the shown window has room for makes the window taller, which a
// window does not do on its own; else the layout would cut the text off.
void QtWindow::SetText(std::string_view control, const std::string& text) {
    QObject& found = FindObject(control);
    if (auto* field = qobject_cast<QLineEdit*>(&found)) {
        field->setText(QString::fromStdString(text));
        return;
    }
    auto& label = Find<QLabel>(control);
    label.setText(QString::fromStdString(text));
    if (label.wordWrap() && widget_->isVisible()) {
        GrowToFitWrappedTexts();
    }
}

void QtWindow::GrowToFitWrappedTexts() {
    if (widget_->layout() != nullptr) {
        widget_->layout()->activate();
    }
    const int needed = widget_->heightForWidth(widget_->width());
    if (needed > widget_->height()) {
        widget_->resize(widget_->width(), needed);
    }
}

// A field may hold a password: the UTF-8 copy made on the way out is wiped before it is dropped.
std::string QtWindow::Text(std::string_view control) const {
    QObject& found = FindObject(control);
    if (auto* field = qobject_cast<QLineEdit*>(&found)) {
        QByteArray utf8 = field->text().toUtf8();
        std::string text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        explicit_bzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
        return text;
    }
    return Find<QLabel>(control).text().toStdString();
}

void QtWindow::SelectAllText(std::string_view field) {
    auto& edit = Find<QLineEdit>(field);
    edit.setFocus(Qt::OtherFocusReason);
    edit.selectAll();
}

// Enabling redraws at once, so that a button disabled before a long device request looks disabled during it.
void QtWindow::SetEnabled(std::string_view control, bool enabled) {
    if (auto* group = qobject_cast<QButtonGroup*>(&FindObject(control))) {
        for (QAbstractButton* button : group->buttons()) {
            button->setEnabled(enabled);
            button->repaint();
        }
        return;
    }
    auto& widget = Find<QWidget>(control);
    widget.setEnabled(enabled);
    widget.repaint();
}

bool QtWindow::IsEnabled(std::string_view control) const {
    if (auto* group = qobject_cast<QButtonGroup*>(&FindObject(control))) {
        const auto buttons = group->buttons();
        return std::all_of(buttons.begin(), buttons.end(), [](const QAbstractButton* b) { return b->isEnabled(); });
    }
    return Find<QWidget>(control).isEnabled();
}

void QtWindow::SetHidden(std::string_view control, bool hidden) {
    Find<QWidget>(control).setHidden(hidden);
}

bool QtWindow::IsHidden(std::string_view control) const {
    return Find<QWidget>(control).isHidden();
}

void QtWindow::SetChecked(std::string_view control, bool checked) {
    auto& button = Find<QAbstractButton>(control);
    button.setChecked(checked);
    button.repaint();
}

bool QtWindow::IsChecked(std::string_view control) const {
    return Find<QAbstractButton>(control).isChecked();
}

void QtWindow::SelectRadioTag(std::string_view group, int tag) {
    QAbstractButton* cell = Find<QButtonGroup>(group).button(tag);
    if (cell == nullptr) {
        qFatal("radio group %.*s has no tag %d", static_cast<int>(group.size()), group.data(), tag);
    }
    cell->setChecked(true);
}

int QtWindow::SelectedRadioTag(std::string_view group) const {
    return Find<QButtonGroup>(group).checkedId();
}

void QtWindow::ComboRemoveAll(std::string_view combo) {
    Find<QComboBox>(combo).clear();
}

// Qt selects the first item added to an empty box; the program selects items itself.
void QtWindow::ComboAddItem(std::string_view combo, const std::string& text) {
    auto& box = Find<QComboBox>(combo);
    const int selected = box.currentIndex();
    box.addItem(QString::fromStdString(text));
    box.setCurrentIndex(selected);
}

int QtWindow::ComboCount(std::string_view combo) const {
    return Find<QComboBox>(combo).count();
}

void QtWindow::ComboSelect(std::string_view combo, int index) {
    Find<QComboBox>(combo).setCurrentIndex(index);
}

int QtWindow::ComboSelectedIndex(std::string_view combo) const {
    return Find<QComboBox>(combo).currentIndex();
}

void QtWindow::SetTableSource(std::string_view table, TableSource* source) {
    auto& view = Find<QTableView>(table);
    auto* model = dynamic_cast<TableSourceModel*>(view.model());
    if (model == nullptr) {
        const QStringList identifiers = view.property("columnIdentifiers").toStringList();
        if (identifiers.isEmpty()) {
            qFatal("table %.*s has no columnIdentifiers", static_cast<int>(table.size()), table.data());
        }
        model = new TableSourceModel(identifiers, view.property("columnTitles").toStringList(), &view);
        view.setModel(model);
    }
    model->SetSource(source);
}

void QtWindow::ReloadTable(std::string_view table) {
    auto& view = Find<QTableView>(table);
    auto* model = dynamic_cast<TableSourceModel*>(view.model());
    if (model == nullptr) {
        qFatal("table %.*s has no source", static_cast<int>(table.size()), table.data());
    }
    model->Reload();
}

void QtWindow::OnAction(std::string_view control, std::function<void()> action) {
    QObject& found = FindObject(control);
    // The slot holds its own copy of the action, which stays alive while it runs even if the action drops
    // this window.
    auto run = [action = std::move(action)] { action(); };
    QMetaObject::Connection connection;
    if (auto* group = qobject_cast<QButtonGroup*>(&found)) {
        connection = connect(group, &QButtonGroup::idClicked, this, run);
    } else {
        connection = connect(&Find<QAbstractButton>(control), &QAbstractButton::clicked, this, run);
    }
    auto [previous, added] = actions_.try_emplace(std::string(control), connection);
    if (!added) {
        disconnect(previous->second);
        previous->second = connection;
    }
}

void QtWindow::OnTextChanged(std::function<void(std::string_view)> notice) {
    textNotice_ = std::move(notice);
}

void QtWindow::SetDefaultButton(std::string_view button) {
    auto& target = Find<QPushButton>(button);
    for (QPushButton* other : widget_->findChildren<QPushButton*>()) {
        if (other != &target) {
            other->setDefault(false);
        }
    }
    target.setDefault(true);
}

void QtWindow::Center() {
    // A window placed before keeps its place, where the owner may have moved it: the authentication window
    // stays put between its two stages. It still grows to fit a longer wrapped text set since then, which a
    // window does not do on its own.
    if (widget_->testAttribute(Qt::WA_Moved)) {
        GrowToFitWrappedTexts();
        return;
    }
    // A window that has never been shown has no size of its own yet: lay it out first, so that the window
    // and not a default frame is centred.
    if (!widget_->testAttribute(Qt::WA_Resized)) {
        widget_->adjustSize();
    }
    const QRect screen = widget_->screen()->availableGeometry();
    QRect frame = widget_->frameGeometry();
    frame.moveCenter(screen.center());
    widget_->move(frame.topLeft());
}

// A window shown without a focused control gives the focus to its first one, as its activation would, so
// that the keyboard and a screen reader start there even before the desktop activates it.
void QtWindow::BringToFront() {
    widget_->show();
    widget_->raise();
    widget_->activateWindow();
    if (widget_->focusWidget() == nullptr) {
        for (QWidget* next = widget_->nextInFocusChain(); next != widget_.get(); next = next->nextInFocusChain()) {
            if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->isEnabled() && next->isVisibleTo(widget_.get())) {
                next->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
}

void QtWindow::Close() {
    widget_->hide();
    EndModalRun();
}

bool QtWindow::IsVisible() const {
    return widget_->isVisible();
}

int QtWindow::RunModal() {
    QEventLoop modalLoop;
    modalLoop_ = &modalLoop;
    stopCode_.reset();
    widget_->hide();  // the modality of a visible window cannot change
    widget_->setWindowModality(Qt::ApplicationModal);
    BringToFront();
    {
        QtEventLoop::ModalScope modal(loop_);
        modalLoop.exec();
    }
    modalLoop_ = nullptr;
    widget_->hide();
    widget_->setWindowModality(Qt::NonModal);
    return stopCode_.value_or(kModalCancel);
}

void QtWindow::StopModal(int code) {
    if (modalLoop_ == nullptr) {
        qFatal("StopModal outside a modal run of %s", qPrintable(widget_->objectName()));
    }
    stopCode_ = code;
    modalLoop_->quit();
}

void QtWindow::EndModalRun() {
    if (modalLoop_ != nullptr) {
        modalLoop_->quit();
    }
}

bool QtWindow::AgreesToOwnerClose() {
    return AnotherWindowVisible(*widget_) || loop_.RequestQuitByOwner();
}

// Escape on a dialog closes it as its title bar does, rather than hiding it behind the program's back.
bool QtWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_.get()) {
        return false;
    }
    if (IsEscapeOnDialog(*watched, *event)) {
        widget_->close();
        return true;
    }
    if (event->type() != QEvent::Close) {
        return false;
    }
    if (!AgreesToOwnerClose()) {
        event->ignore();
        return true;
    }
    EndModalRun();
    return false;
}

}  // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtToolkit.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <algorithm>

#include "platform/qt/FirstShowExit.h"
#include "platform/qt/QtWindow.h"

namespace platform {
namespace {

// A label's text as words: without the marker of its mnemonic, "&&" read as "&".
QString WithoutMnemonic(QString text) {
    static const QRegularExpression marker(QStringLiteral("&(.)"));
    return text.replace(marker, QStringLiteral("\\1"));
}

class StaticTexts {
public:
    explicit StaticTexts(const StringTable& texts) : texts_(texts) {}

    QString LookUp(const QString& text) const { return QString::fromStdString(texts_.Text(text.toStdString())); }

    void Apply(QWidget& window) const {
        window.setWindowTitle(LookUp(window.windowTitle()));
        // A control that its label does not name well enough (a field whose label is a long prompt) carries
        // a name and description of its own for screen readers.
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (!widget->accessibleName().isEmpty()) {
                widget->setAccessibleName(LookUp(widget->accessibleName()));
            }
            if (!widget->accessibleDescription().isEmpty()) {
                widget->setAccessibleDescription(LookUp(widget->accessibleDescription()));
            }
        }
        for (QLabel* label : window.findChildren<QLabel*>()) {
            label->setText(LookUp(label->text()));
        }
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            button->setText(LookUp(button->text()));
        }
        for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
            box->setTitle(LookUp(box->title()));
        }
        // A table's accessible interface does not read the label whose buddy it is: the label's words name it.
        for (QLabel* label : window.findChildren<QLabel*>()) {
            auto* view = qobject_cast<QAbstractItemView*>(label->buddy());
            if (view != nullptr && view->accessibleName().isEmpty()) {
                view->setAccessibleName(WithoutMnemonic(label->text()));
            }
        }
        for (QTableView* table : window.findChildren<QTableView*>()) {
            QStringList titles = table->property("columnTitles").toStringList();
            for (QString& title : titles) {
                title = LookUp(title);
            }
            table->setProperty("columnTitles", titles);
        }
    }

private:
    const StringTable& texts_;
};

// A button's place in its radio group is the tag that its description gives it.
void AssignRadioTags(QWidget& window) {
    for (QButtonGroup* group : window.findChildren<QButtonGroup*>()) {
        for (QAbstractButton* button : group->buttons()) {
            const QVariant tag = button->property("tag");
            if (!tag.isValid()) {
                qFatal("radio button %s has no tag", qPrintable(button->objectName()));
            }
            group->setId(button, tag.toInt());
        }
    }
}

// The controls that a label stands for: its buddy, or the buttons inside it when the buddy is a group box
// around them (which screen readers take as their group, named by the label), or the control that its property
// "labelFor" names (a unit behind a field).
QList<QWidget*> LabelledControls(const QLabel& label, QWidget& window) {
    QWidget* control = label.buddy();
    const QString named = label.property("labelFor").toString();
    if (control == nullptr && !named.isEmpty()) {
        control = window.findChild<QWidget*>(named);
        if (control == nullptr) {
            qFatal("label %s is for %s, which the window lacks", qPrintable(label.objectName()), qPrintable(named));
        }
    }
    if (control == nullptr) {
        return {};
    }
    if (qobject_cast<QGroupBox*>(control) == nullptr) {
        return {control};
    }
    const auto buttons = control->findChildren<QAbstractButton*>();
    return QList<QWidget*>(buttons.begin(), buttons.end());
}

// A label looks as its controls do: disabled while none of them is enabled.
class LabelFollowsControls : public QObject {
public:
    LabelFollowsControls(QLabel& label, const QList<QWidget*>& controls) : QObject(&label), label_(label) {
        for (QWidget* control : controls) {
            controls_.append(control);
            control->installEventFilter(this);
        }
        Update();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            Update();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Update() {
        label_.setEnabled(std::any_of(controls_.begin(), controls_.end(), [](const QPointer<QWidget>& control) {
            return control != nullptr && control->isEnabled();
        }));
    }

    QLabel& label_;
    QList<QPointer<QWidget>> controls_;
};

void LetLabelsFollowTheirControls(QWidget& window) {
    for (QLabel* label : window.findChildren<QLabel*>()) {
        const auto controls = LabelledControls(*label, window);
        if (!controls.isEmpty()) {
            new LabelFollowsControls(*label, controls);
        }
    }
}

QBoxLayout* LayoutHolding(QLayout& layout, QWidget& widget) {
    if (layout.indexOf(&widget) >= 0) {
        return qobject_cast<QBoxLayout*>(&layout);
    }
    for (int at = 0; at < layout.count(); ++at) {
        if (QLayout* inner = layout.itemAt(at)->layout()) {
            if (QBoxLayout* found = LayoutHolding(*inner, widget)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Whether the platform puts the button that accepts before the one that cancels, as its dialog button boxes
// (and so the alerts) do.
bool PlatformPutsAcceptFirst() {
    QDialogButtonBox box;
    QPushButton* accept = box.addButton(QStringLiteral("accept"), QDialogButtonBox::AcceptRole);
    QPushButton* reject = box.addButton(QStringLiteral("reject"), QDialogButtonBox::RejectRole);
    return box.layout()->indexOf(accept) < box.layout()->indexOf(reject);
}

// A window's Cancel button (labelled with the text id of Cancel) and the default button beside it stand in the
// platform's order, in the row and in the tab chain.
void FollowPlatformButtonOrder(QWidget& window) {
    if (window.layout() == nullptr) {
        return;
    }
    const bool acceptFirst = PlatformPutsAcceptFirst();
    for (QPushButton* cancel : window.findChildren<QPushButton*>()) {
        if (cancel->text() != QLatin1String("IDS_CANCEL_BUTTON")) {
            continue;
        }
        QBoxLayout* row = LayoutHolding(*window.layout(), *cancel);
        const auto buttons = window.findChildren<QPushButton*>();
        const auto accept = std::find_if(buttons.begin(), buttons.end(), [&](QPushButton* button) {
            return button->isDefault() && row != nullptr && row->indexOf(button) >= 0;
        });
        if (accept == buttons.end()) {
            continue;
        }
        QWidget* first = acceptFirst ? static_cast<QWidget*>(*accept) : cancel;
        QWidget* second = acceptFirst ? static_cast<QWidget*>(cancel) : *accept;
        const int at = std::min(row->indexOf(cancel), row->indexOf(*accept));
        row->removeWidget(first);
        row->removeWidget(second);
        row->insertWidget(at, second);
        row->insertWidget(at, first);
        QWidget::setTabOrder(first, second);
    }
}

QMessageBox::Icon AlertIcon(AlertKind kind) {
    switch (kind) {
        case AlertKind::kQuestion:
            return QMessageBox::Question;
        case AlertKind::kCritical:
            return QMessageBox::Critical;
        case AlertKind::kInformation:
            break;
    }
    return QMessageBox::Information;
}

QPushButton* AddAlertButton(QMessageBox& box, const std::string& label, const QString& cancelLabel) {
    const QString text = QString::fromStdString(label);
    return box.addButton(text, text == cancelLabel ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
}

}  // namespace

QtToolkit::QtToolkit(QtEventLoop& loop, const StringTable& texts, WindowRegistry windows)
    : loop_(loop), texts_(texts), windows_(std::move(windows)) {
    ExitOnFirstShowWhenAsked();
}

std::unique_ptr<Window> QtToolkit::LoadWindow(std::string_view name) {
    auto factory = windows_.find(name);
    if (factory == windows_.end()) {
        qFatal("no window named %.*s", static_cast<int>(name.size()), name.data());
    }
    auto widget = factory->second();
    FollowPlatformButtonOrder(*widget);
    StaticTexts(texts_).Apply(*widget);
    LetLabelsFollowTheirControls(*widget);
    AssignRadioTags(*widget);
    return std::make_unique<QtWindow>(loop_, std::move(widget));
}

int QtToolkit::Alert(const AlertSpec& alert) {
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(alert.title));
    box.setText(QString::fromStdString(alert.message));
    box.setIcon(AlertIcon(alert.kind));
    const QString cancelLabel = QString::fromStdString(texts_.Text("IDS_CANCEL_BUTTON"));
    QPushButton* defaultButton = AddAlertButton(box, alert.defaultButton, cancelLabel);
    QPushButton* alternateButton =
        alert.alternateButton ? AddAlertButton(box, *alert.alternateButton, cancelLabel) : nullptr;
    box.setDefaultButton(defaultButton);
    const bool alternateCancels =
        alternateButton != nullptr && box.buttonRole(alternateButton) == QMessageBox::RejectRole;
    QAbstractButton* escapeButton = alternateCancels ? alternateButton : defaultButton;
    box.setEscapeButton(escapeButton);
    {
        QtEventLoop::ModalScope modal(loop_);
        box.exec();
    }
    // No button clicked: the box was ended with the application.
    const QAbstractButton* answer = box.clickedButton() != nullptr ? box.clickedButton() : escapeButton;
    return answer == alternateButton ? kAlertAlternate : kAlertDefault;
}

}  // namespace platform

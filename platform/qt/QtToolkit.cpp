// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtToolkit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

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
    StaticTexts(texts_).Apply(*widget);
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

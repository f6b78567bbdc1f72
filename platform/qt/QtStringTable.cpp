// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtStringTable.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

std::string QtStringTable::Text(std::string_view key) const {
    return qtTrId(std::string(key).c_str()).toStdString();
}

std::string QtStringTable::CountText(std::string_view key, int count) const {
    return qtTrId(std::string(key).c_str(), count).toStdString();
}

namespace {

// Installs the translation `name` of the owner's language from `folder`, unless it is `except`.
void InstallLocalTranslation(QCoreApplication& app, const QString& name, const QString& folder, const QString& except) {
    auto* local = new QTranslator(&app);
    if (local->load(QLocale(), name, QStringLiteral("_"), folder) && local->filePath() != except) {
        QCoreApplication::installTranslator(local);
    } else {
        delete local;
    }
}

}  // namespace

// English is installed first and the owner's language over it, so that a text missing from a translation
// shows in English rather than as its key.
bool InstallTranslations(QCoreApplication& app) {
    auto* english = new QTranslator(&app);
    if (!english->load(QStringLiteral(":/i18n/tovak_en.qm"))) {
        delete english;
        return false;
    }
    QCoreApplication::installTranslator(english);
    InstallLocalTranslation(app, QStringLiteral("tovak"), QStringLiteral(":/i18n"), english->filePath());
    InstallLocalTranslation(
        app, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath), QString());
    return true;
}

bool InstallTranslations(QApplication& app) {
    if (!InstallTranslations(static_cast<QCoreApplication&>(app))) {
        return false;
    }
    // The desktop shows each window's title followed by the program's name.
    QGuiApplication::setApplicationDisplayName(qtTrId("IDS_APP_TITLE"));
    return true;
}

}  // namespace platform

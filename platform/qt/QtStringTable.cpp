#include "platform/qt/QtStringTable.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

namespace platform {

std::string QtStringTable::Text(std::string_view key) const {
    return qtTrId(std::string(key).c_str()).toStdString();
}

// English is installed first and the owner's language over it, so that a text missing from a translation
// shows in English rather than as its key.
bool InstallTranslations(QApplication& app) {
    auto* english = new QTranslator(&app);
    if (!english->load(QStringLiteral(":/i18n/tovak_en.qm"))) {
        delete english;
        return false;
    }
    QCoreApplication::installTranslator(english);
    auto* local = new QTranslator(&app);
    if (local->load(QLocale(), QStringLiteral("tovak"), QStringLiteral("_"), QStringLiteral(":/i18n")) &&
        local->filePath() != english->filePath()) {
        QCoreApplication::installTranslator(local);
    } else {
        delete local;
    }
    return true;
}

}  // namespace platform

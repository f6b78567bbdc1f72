// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "platform/StringTable.h"

class QApplication;
class QCoreApplication;

namespace platform {

// The texts of the installed id-based translations (qtTrId); an id without a translation comes back as the id.
class QtStringTable : public StringTable {
public:
    std::string Text(std::string_view key) const override;
    std::string CountText(std::string_view key, int count) const override;
};

// Loads the translations embedded in the application (English, and the owner's language where there is one),
// and Qt's own for the owner's language (its dialogs' and context menus' texts), installs them in `app` and
// names the application in that language. Returns false when the English texts are missing from the build.
bool InstallTranslations(QApplication& app);
// The same for a program without windows, which the desktop does not name.
bool InstallTranslations(QCoreApplication& app);

}  // namespace platform

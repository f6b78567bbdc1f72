// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless/TsStringTable.h"

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <stdexcept>

namespace platform {
namespace {

// A message as the file writes it.
struct Message {
    std::string id;
    bool numerus = false;
    std::string source;
    QString translationType;
    std::vector<std::string> forms;
};

// The text of a <source>, <translation> or <numerusform>: its characters, with each <byte value="..."/>
// (a character that XML cannot carry, in decimal or as x and hex digits) put in its place.
std::string ReadContents(QXmlStreamReader& xml) {
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            break;
        }
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement() && xml.name() == QStringLiteral("byte")) {
            const auto value = xml.attributes().value(QStringLiteral("value"));
            bool valid = false;
            const uint code = value.startsWith(u'x') ? value.mid(1).toUInt(&valid, 16) : value.toUInt(&valid, 10);
            if (valid) {
                text += QChar(static_cast<char16_t>(code));
            }
            xml.skipCurrentElement();
        } else if (xml.isStartElement()) {
            xml.skipCurrentElement();
        }
    }
    return text.toStdString();
}

void ReadTranslation(QXmlStreamReader& xml, Message& message) {
    message.translationType = xml.attributes().value(QStringLiteral("type")).toString();
    if (!message.numerus) {
        message.forms.push_back(ReadContents(xml));
        return;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() == QStringLiteral("numerusform")) {
            message.forms.push_back(ReadContents(xml));
        } else {
            xml.skipCurrentElement();
        }
    }
}

Message ReadMessage(QXmlStreamReader& xml) {
    Message message;
    message.id = xml.attributes().value(QStringLiteral("id")).toString().toStdString();
    message.numerus = xml.attributes().value(QStringLiteral("numerus")) == QStringLiteral("yes");
    while (xml.readNextStartElement()) {
        if (xml.name() == QStringLiteral("source")) {
            message.source = ReadContents(xml);
        } else if (xml.name() == QStringLiteral("translation")) {
            ReadTranslation(xml, message);
        } else {
            xml.skipCurrentElement();
        }
    }
    return message;
}

// The forms that the compiled translation answers with, as Qt's lrelease -idbased makes them: none for a
// message without an id or with a vanished or obsolete translation; an unfinished translation's missing or
// empty forms filled with the source text; a finished one that lacks a form (English and German have two for
// a count) answering nothing.
std::vector<std::string> ReleasedForms(Message message) {
    if (message.id.empty() || message.translationType == QStringLiteral("vanished") ||
        message.translationType == QStringLiteral("obsolete")) {
        return {};
    }
    message.forms.resize(std::max<std::size_t>(message.forms.size(), message.numerus ? 2 : 1));
    const bool unfinished = message.translationType == QStringLiteral("unfinished");
    for (auto& form : message.forms) {
        if (form.empty() && unfinished) {
            form = message.source;
        }
    }
    const bool complete =
        std::none_of(message.forms.begin(), message.forms.end(), [](const std::string& form) { return form.empty(); });
    return complete ? std::move(message.forms) : std::vector<std::string>();
}

// The plural rule of English and German, the languages of this program: one form for 1, another for the
// rest.
std::size_t PluralForm(int count, std::size_t forms) {
    const std::size_t form = count == 1 ? 0 : 1;
    return form < forms ? form : forms - 1;
}

std::string ReplaceCount(std::string text, int count) {
    const std::string number = std::to_string(count);
    for (auto at = text.find("%n"); at != std::string::npos; at = text.find("%n", at + number.size())) {
        text.replace(at, 2, number);
    }
    return text;
}

}  // namespace

TsStringTable::TsStringTable(const std::string& tsPath) {
    QFile file(QString::fromStdString(tsPath));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("no translation file " + tsPath);
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("message")) {
            Message message = ReadMessage(xml);
            std::string id = message.id;
            auto forms = ReleasedForms(std::move(message));
            if (!forms.empty()) {
                texts_[std::move(id)] = std::move(forms);
            }
        }
    }
    if (xml.hasError()) {
        throw std::runtime_error(tsPath + ": " + xml.errorString().toStdString());
    }
}

std::string TsStringTable::Text(std::string_view key) const {
    auto it = texts_.find(key);
    return it == texts_.end() ? std::string(key) : it->second.front();
}

std::string TsStringTable::CountText(std::string_view key, int count) const {
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        return std::string(key);
    }
    return ReplaceCount(it->second[PluralForm(count, it->second.size())], count);
}

}  // namespace platform

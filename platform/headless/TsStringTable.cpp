// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/headless/TsStringTable.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "platform/headless/XmlText.h"

namespace platform {
namespace {

std::vector<std::string> NumerusForms(const std::string& translation) {
    static const std::regex form(R"re(<numerusform>([\s\S]*?)</numerusform>)re");
    std::vector<std::string> forms;
    for (auto it = std::sregex_iterator(translation.begin(), translation.end(), form); it != std::sregex_iterator();
         ++it) {
        forms.push_back(UnescapeXml((*it)[1]));
    }
    return forms;
}

// The forms of a message: its translation's, else (none, or only empty ones) its source text.
std::vector<std::string> MessageForms(const std::string& body) {
    static const std::regex source(R"re(<source>([\s\S]*?)</source>)re");
    static const std::regex translation(R"re(<translation(?: type="[^"]*")?>([\s\S]+?)</translation>)re");
    std::smatch text;
    if (std::regex_search(body, text, translation)) {
        auto forms = NumerusForms(text[1]);
        if (forms.empty()) {
            forms.push_back(UnescapeXml(text[1]));
        }
        if (std::any_of(forms.begin(), forms.end(), [](const std::string& form) { return !form.empty(); })) {
            return forms;
        }
    }
    if (std::regex_search(body, text, source)) {
        return {UnescapeXml(text[1])};
    }
    return {};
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
    std::ifstream file(tsPath);
    if (!file) {
        throw std::runtime_error("no translation file " + tsPath);
    }
    std::ostringstream content;
    content << file.rdbuf();
    const std::string xml = content.str();
    static const std::regex message(R"re(<message id="([^"]+)"[^>]*>([\s\S]*?)</message>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), message); it != std::sregex_iterator(); ++it) {
        auto forms = MessageForms((*it)[2]);
        if (!forms.empty()) {
            texts_[(*it)[1]] = std::move(forms);
        }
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

#include "platform/headless/TsStringTable.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "platform/headless/XmlText.h"

namespace platform {
TsStringTable::TsStringTable(const std::string& tsPath) {
    std::ifstream file(tsPath);
    if (!file) {
        throw std::runtime_error("no translation file " + tsPath);
    }
    std::ostringstream content;
    content << file.rdbuf();
    const std::string xml = content.str();
    static const std::regex message(R"re(<message id="([^"]+)"[^>]*>([\s\S]*?)</message>)re");
    static const std::regex source(R"re(<source>([\s\S]*?)</source>)re");
    static const std::regex translation(R"re(<translation(?: type="[^"]*")?>([\s\S]+?)</translation>)re");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), message); it != std::sregex_iterator(); ++it) {
        const std::string body = (*it)[2];
        std::smatch text;
        if (std::regex_search(body, text, translation) || std::regex_search(body, text, source)) {
            texts_[(*it)[1]] = UnescapeXml(text[1]);
        }
    }
}

std::string TsStringTable::Text(std::string_view key) const {
    auto it = texts_.find(key);
    return it == texts_.end() ? std::string(key) : it->second;
}

}  // namespace platform

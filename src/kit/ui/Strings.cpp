#include "kit/ui/Strings.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "kit/ui/detail/StringCatalog.h"

// The tables are a resource of this static library. Registered here as well as by its own
// initializer, so that a text looked up while statics are still being built finds them.
static void initStringResources() {
    Q_INIT_RESOURCE(strings);
}

namespace kit::ui {

detail::StringCatalog& detail::bundledCatalog() {
    // Never destroyed: texts may still be looked up by threads that outlive static destruction.
    static detail::StringCatalog& catalog = *[] {
        initStringResources();
        auto* loaded = new detail::StringCatalog("en");
        const QDir folder(QStringLiteral(":/strings"));
        for (const auto& name : folder.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray json = file.readAll();
            try {
                loaded->addTable(name.chopped(5).toStdString(),
                                 std::string_view(json.constData(), json.size()));
            } catch (const std::invalid_argument& error) {
                std::cerr << "warning: string table " << name.toStdString()
                          << " ignored: " << error.what() << '\n';
            }
        }
        loaded->setLanguage("en");
        for (const auto& language : detail::languagesFromEnvironment(&std::getenv)) {
            if (loaded->hasLanguage(language)) {
                loaded->setLanguage(language);
                break;
            }
        }
        return loaded;
    }();
    return catalog;
}

std::string localized(std::string_view key) {
    return detail::bundledCatalog().localized(key);
}

std::string localizedFormat(std::string_view key, std::int64_t count) {
    return detail::bundledCatalog().localizedFormat(key, count);
}

std::string localizedFormat(std::string_view key, std::int64_t count, std::int64_t second) {
    // The count's digits hold no "%", so the second pass sees only the format's own "%2".
    const std::string format = localizedFormat(key, count);
    const std::string number = std::to_string(second);
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '2') {
            text += number;
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

std::string localizedFormat(std::string_view key, std::string_view text) {
    return detail::bundledCatalog().localizedFormat(key, text);
}

void setLanguage(std::string languageCode) {
    detail::bundledCatalog().setLanguage(languageCode);
}

std::string currentLanguage() {
    return detail::bundledCatalog().currentLanguage();
}

void setWarningHandler(std::function<void(const std::string&)> handler) {
    detail::bundledCatalog().setWarningHandler(std::move(handler));
}

}  // namespace kit::ui

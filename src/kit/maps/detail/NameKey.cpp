#include "kit/maps/detail/NameKey.h"

#include <QString>

namespace kit::maps::detail {

std::string foldedWords(std::string_view name) {
    const QString decomposed = QString::fromUtf8(name.data(), qsizetype(name.size()))
                                   .normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    bool pendingSpace = false;
    for (const QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        if (c.isLetterOrNumber() || c.isSurrogate()) {
            if (pendingSpace && !out.isEmpty()) out.append(QLatin1Char(' '));
            pendingSpace = false;
            out.append(c.toCaseFolded());
        } else {
            pendingSpace = true;
        }
    }
    return out.toStdString();
}

std::string foldedKey(std::string_view name) {
    std::string words = foldedWords(name);
    std::erase(words, ' ');
    return words;
}

bool isLatinScript(std::string_view name) {
    const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
    for (const QChar c : text) {
        if (!c.isLetter()) continue;
        const char16_t u = c.unicode();
        const bool latin = (u >= 0x41 && u <= 0x24F) || (u >= 0x1E00 && u <= 0x1EFF) ||
                           (u >= 0x2C60 && u <= 0x2C7F) || (u >= 0xA720 && u <= 0xA7FF);
        if (!latin) return false;
    }
    return true;
}

}  // namespace kit::maps::detail

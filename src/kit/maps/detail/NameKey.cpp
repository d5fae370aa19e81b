/*
 * Folds place names into search keys using Qt's Unicode tables, and decodes and compares keys by
 * code point for typo-tolerant lookup. foldedWords decomposes with NFKD, keeps letters and numbers
 * case-folded, collapses every other run into one space between words, and drops accents only in
 * scripts where typists omit them. It then recomposes with NFC. foldedKey is foldedWords without
 * spaces, and codePoints with withinOneEdit lets two keys differing by one edit match.
 */
#include "kit/maps/detail/NameKey.h"

#include <QString>

namespace kit::maps::detail {

namespace {

// Scripts whose accents people leave out when they type: "Zurich", "Koln", "Athina".
bool dropsAccents(QChar::Script script) {
    return script == QChar::Script_Latin || script == QChar::Script_Greek ||
           script == QChar::Script_Cyrillic || script == QChar::Script_Common ||
           script == QChar::Script_Inherited;
}

bool isMark(QChar::Category category) {
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

}  // namespace

std::string foldedWords(std::string_view name) {
    const QString decomposed = QString::fromUtf8(name.data(), qsizetype(name.size()))
                                   .normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    bool pendingSpace = false;
    bool inWord = false;
    QChar::Script baseScript = QChar::Script_Common;
    // Loops over UTF-16 units: a surrogate half counts as a word character but leaves baseScript
    // unchanged, so a later mark is judged by the last BMP letter's script.
    for (const QChar c : decomposed) {
        if (isMark(c.category())) {
            // A mark belongs to the letter before it; alone it is not part of any word.
            if (inWord && !dropsAccents(baseScript)) out.append(c);
            continue;
        }
        if (c.isLetterOrNumber() || c.isSurrogate()) {
            // Space is emitted only before a following word, so "  St. Gallen " folds to "st
            // gallen", with no leading or trailing space.
            if (pendingSpace && !out.isEmpty()) out.append(QLatin1Char(' '));
            pendingSpace = false;
            inWord = true;
            if (!c.isSurrogate()) baseScript = c.script();
            out.append(c.toCaseFolded());
        } else {
            pendingSpace = true;
            inWord = false;
        }
    }
    // Syllables split by the decomposition (Hangul, kana with voicing marks) join again.
    return out.normalized(QString::NormalizationForm_C).toStdString();
}

std::string foldedKey(std::string_view name) {
    std::string words = foldedWords(name);
    // "New York" becomes "newyork".
    std::erase(words, ' ');
    return words;
}

std::u32string codePoints(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80       ? 1
                           : lead >> 5 == 6  ? 2
                           : lead >> 4 == 14 ? 3
                           : lead >> 3 == 30 ? 4
                                             : 0;
        // An invalid lead byte or a sequence cut off by the end yields U+FFFD and moves on one
        // byte.
        if (length == 0 || i + std::size_t(length) > text.size()) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // Masks keep 5, 4 or 3 lead bits; "é" as C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if (next >> 6 != 2) valid = false;
            value = (value << 6) | (next & 0x3F);
        }
        out.push_back(valid ? value : U'\uFFFD');
        // After a bad continuation byte only one byte is consumed, so the following bytes are
        // decoded afresh.
        i += valid ? std::size_t(length) : 1;
    }
    return out;
}

// True for one insertion, deletion, substitution or swap of adjacent code points. "zurich" vs
// "zurch" stops at i = 3, and "ch" == "ch". "berlin" vs "brelin" stops at i = 1 and matches
// through the swap test.
bool withinOneEdit(std::u32string_view a, std::u32string_view b) {
    if (a.size() < b.size()) std::swap(a, b);
    if (a.size() - b.size() > 1) return false;
    std::size_t i = 0;
    while (i < b.size() && a[i] == b[i]) ++i;
    if (i == b.size()) return true;  // equal, or one letter added at the end
    if (a.size() != b.size()) return a.substr(i + 1) == b.substr(i);
    if (a.substr(i + 1) == b.substr(i + 1)) return true;
    return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
           a.substr(i + 2) == b.substr(i + 2);
}

}  // namespace kit::maps::detail

/*
 * Puts codes into one fixed order and derives both the digit keys and the palette rows from it.
 * digit() reads positions from the list it is given, so its caller passes the result of
 * keyboardOrder(), while items() sorts for itself and accepts codes in any order. Matching runs on
 * folded text, but the rows carry the unchanged Code. Nothing is remembered between calls.
 */
#include "QuickCode.h"

#include "StoredForm.h"
#include "TextService.h"

#include <algorithm>

namespace {

bool isWordCharacter(char32_t codePoint)
{
    // Letters, marks and numbers make up words; every other character separates them.
    const QChar::Category category = QChar::category(codePoint);
    // Marks count so that a letter followed by a combining accent stays inside its word instead of
    // ending it.
    return QChar::isLetterOrNumber(codePoint) || category == QChar::Mark_NonSpacing
        || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing;
}

bool someWordStartsWith(const QString &text, const QString &needle)
{
    // A word is a maximal run of word characters; the needle must be a prefix of the word itself, so a needle
    // holding a space or punctuation never matches here.
    qsizetype wordStart = -1;
    // The loop takes one extra step at index == size, where nothing counts as a word character;
    // that step closes and tests a word reaching the end of the text.
    for (qsizetype index = 0; index <= text.size();) {
        char32_t codePoint = 0;
        qsizetype width = 1;
        if (index < text.size()) {
            codePoint = text.at(index).unicode();
            // A surrogate pair is classified as one code point and skipped as two units. An
            // unpaired surrogate stays one unit wide and separates words.
            if (text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
                codePoint = QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
                width = 2;
            }
        }
        const bool inWord = index < text.size() && isWordCharacter(codePoint);
        if (inWord && wordStart < 0)
            wordStart = index;
        if (!inWord && wordStart >= 0) {
            // In "low trust" the needle "tru" fails on "low" and matches when "trust" is closed at
            // index 9.
            if (QStringView(text).mid(wordStart, index - wordStart).startsWith(needle))
                return true;
            wordStart = -1;
        }
        index += width;
    }
    return false;
}

} // namespace

const std::array<QString, 10> QuickCode::newCodePalette {
    QStringLiteral("#7a93c4"), QStringLiteral("#7fae8e"), QStringLiteral("#e0975f"), QStringLiteral("#b08fc7"),
    QStringLiteral("#6fb3b8"), QStringLiteral("#d17a7a"), QStringLiteral("#c9b458"), QStringLiteral("#c98aa8"),
    QStringLiteral("#9aa56a"), QStringLiteral("#8c97a8"),
};

QList<Code> QuickCode::keyboardOrder(const QList<Code> &codes)
{
    QList<Code> ordered = codes;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Code &left, const Code &right) {
        if (left.createdAt != right.createdAt)
            return left.createdAt < right.createdAt;
        if (const int order = TextService::localizedCaseInsensitiveCompare(left.name, right.name))
            return order < 0;
        // Comparing the id text last makes the order independent of the input order, so codes with
        // equal dates and names keep their digits.
        return StoredForm::uuidText(left.id) < StoredForm::uuidText(right.id);
    });
    return ordered;
}

std::optional<int> QuickCode::digit(const Code &code, const QList<Code> &codes)
{
    const auto found = std::find_if(codes.begin(), codes.end(), [&](const Code &other) { return other.id == code.id; });
    const auto position = found - codes.begin();
    // Position 8 gives digit 9; position 9 and later, like an unknown id, give none.
    if (found == codes.end() || position >= digitKeyCount)
        return std::nullopt;
    return int(position) + 1;
}

QList<QuickCode::Item> QuickCode::items(const QString &query, const QList<Code> &codes)
{
    const QList<Code> ordered = keyboardOrder(codes);
    const QString trimmedQuery = TextService::trimmed(query);
    QList<Item> rows;
    if (trimmedQuery.isEmpty()) {
        for (const Code &code : ordered)
            rows.append(code);
        return rows;
    }

    // For the codes "Trust", "Mistrust" and "Low trust", the query " trust " lists "Trust" as a
    // prefix match, "Low trust" as a word match and "Mistrust" last, with no Create row because
    // the first name equals the needle.
    const QString needle = TextService::folded(trimmedQuery);
    QList<Item> prefixMatches;
    QList<Item> wordMatches;
    QList<Item> otherMatches;
    bool exactMatch = false;
    for (const Code &code : ordered) {
        const QString name = TextService::folded(code.name);
        if (name == needle)
            exactMatch = true;
        if (!name.contains(needle))
            continue;
        if (name.startsWith(needle))
            prefixMatches.append(code);
        else if (someWordStartsWith(name, needle))
            wordMatches.append(code);
        else
            otherMatches.append(code);
    }
    rows = prefixMatches + wordMatches + otherMatches;
    // The new name is the trimmed query as typed, not the folded needle.
    if (!exactMatch)
        rows.append(Create { trimmedQuery });
    return rows;
}

QString QuickCode::newCodeColorHex(qsizetype existingCodeCount)
{
    // The size is made signed so that % keeps the sign of the count. With ten colours, 12 gives
    // index 2, and -1 gives -1, then 9.
    const qsizetype size = qsizetype(newCodePalette.size());
    // A negative count cannot occur, but must not index outside the palette either.
    return newCodePalette[std::size_t(((existingCodeCount % size) + size) % size)];
}

/*
 * Supplies the text comparisons, counting and folding used for the model's strings. Character
 * counting and slicing are handed straight to GraphemeText, while locale-aware ordering goes
 * through a per-thread set of collators that the two localized comparisons share. Query folding
 * runs the text through ICU twice, via one helper that handles buffer sizing, and then filters the
 * result by character category. Apart from the collator cache the functions keep no state, so they
 * can be called in any order and from several threads.
 */
#include "TextService.h"

#include "GraphemeText.h"

#include <QCollator>
#include <QLocale>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <vector>

namespace {

struct Collators
{
    // The name of the locale the set was built for, taken after the C locale has been replaced; it
    // is the key that decides whether the set can be reused.
    QString localeName;
    QCollator caseInsensitive;
    QCollator standard;
    QCollator standardCaseSensitive;
};

// QCollator is costly to build and not shareable across threads; keep one set per thread and rebuild it when the
// user's locale changes.
Collators &collators()
{
    // Empty until the thread's first comparison. The returned reference points into this cache, so
    // a later call on the same thread that sees another locale replaces the object behind it.
    thread_local std::optional<Collators> cache;
    QLocale locale;
    // The C locale has no collation of its own, and Qt's collator then ignores numeric mode; sort as English,
    // whose rules are the language-neutral ones.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    // The settings below are applied only on a rebuild; an unchanged locale costs one name
    // comparison.
    if (!cache || cache->localeName != locale.name()) {
        cache.emplace(Collators { locale.name(), QCollator(locale), QCollator(locale), QCollator(locale) });
        cache->caseInsensitive.setCaseSensitivity(Qt::CaseInsensitive);
        cache->standard.setCaseSensitivity(Qt::CaseInsensitive);
        cache->standard.setNumericMode(true);
        cache->standardCaseSensitive.setCaseSensitivity(Qt::CaseSensitive);
        cache->standardCaseSensitive.setNumericMode(true);
    }
    return *cache;
}

// Reduces a comparison result of any size to -1, 0 or 1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Runs one ICU string operation that writes into a caller's buffer and returns the length it
// needs. A failure other than a short buffer gives back the input unchanged, so callers get usable
// text in place of an error.
QString runIcu(const QString &text, int32_t (*operation)(const UChar *, int32_t, UChar *, int32_t, UErrorCode *))
{
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const auto length = int32_t(text.size());
    // Sixteen spare units let most texts fit on the first try even when folding or decomposing
    // lengthens them a little.
    QString result(text.size() + 16, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t written
        = operation(source, length, reinterpret_cast<UChar *>(result.data()), int32_t(result.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow ICU has reported the full length, so the second try has exactly enough room.
        // The status must be reset first, because ICU functions return at once when handed a
        // failed status. A missing terminator is only a warning, which U_FAILURE does not count.
        result.resize(written);
        status = U_ZERO_ERROR;
        written = operation(source, length, reinterpret_cast<UChar *>(result.data()), int32_t(result.size()), &status);
    }
    if (U_FAILURE(status))
        return text;
    result.resize(written);
    return result;
}

// Puts u_strFoldCase's arguments into the order runIcu expects; the default option keeps folding
// independent of the locale.
int32_t foldCase(const UChar *source, int32_t length, UChar *destination, int32_t capacity, UErrorCode *status)
{
    return u_strFoldCase(destination, capacity, source, length, U_FOLD_CASE_DEFAULT, status);
}

int32_t decompose(const UChar *source, int32_t length, UChar *destination, int32_t capacity, UErrorCode *status)
{
    // ICU owns this shared instance, so it is not freed here.
    const UNormalizer2 *nfd = unorm2_getNFDInstance(status);
    if (U_FAILURE(*status))
        return 0;
    return unorm2_normalize(nfd, source, length, destination, capacity, status);
}

} // namespace

qsizetype TextService::characterCount(QStringView text)
{
    return GraphemeText::count(text);
}

QString TextService::characterSlice(QStringView text, qint64 start, qint64 end)
{
    return GraphemeText::slice(text, start, end);
}

bool TextService::canonicallyEqual(const QString &left, const QString &right)
{
    // Identical strings skip the two normalisations.
    if (left == right)
        return true;
    return left.normalized(QString::NormalizationForm_C) == right.normalized(QString::NormalizationForm_C);
}

bool TextService::canonicallyEqual(const std::optional<QString> &left, const std::optional<QString> &right)
{
    if (left.has_value() != right.has_value())
        return false;
    // Both sides are known to agree on having a value here, so an empty left means both are empty,
    // which counts as equal.
    return !left || canonicallyEqual(*left, *right);
}

QString TextService::trimmed(const QString &text)
{
    // QChar::isSpace is exactly the set above: U+0009–U+000D, U+0085 and the Zs, Zl and Zp categories.
    return text.trimmed();
}

bool TextService::isBlank(const QString &text)
{
    return trimmed(text).isEmpty();
}

int TextService::localizedCaseInsensitiveCompare(const QString &left, const QString &right)
{
    return sign(collators().caseInsensitive.compare(left, right));
}

// Each step runs only when the one before finds a tie. "file2" sorts before "file10" by digit
// value in the first step; "file02" and "file2" tie in both collators and are settled by code
// point, '0' before '2'.
int TextService::localizedStandardCompare(const QString &left, const QString &right)
{
    Collators &set = collators();
    if (const int order = set.standard.compare(left, right))
        return sign(order);
    if (const int order = set.standardCaseSensitive.compare(left, right))
        return sign(order);
    return codePointCompare(left, right);
}

QString TextService::folded(const QString &text)
{
    // Decomposing splits "é" into "e" and U+0301, so that the loop can drop the mark and keep the
    // letter.
    const QString decomposed = runIcu(runIcu(text, foldCase), decompose);
    QString result;
    result.reserve(decomposed.size());
    for (qsizetype index = 0; index < decomposed.size(); ++index) {
        char32_t codePoint = decomposed.at(index).unicode();
        qsizetype width = 1;
        // Marks outside the basic plane take two units, so a valid pair is joined before its
        // category is looked up. A lone surrogate is looked up as it stands and kept.
        if (QChar::isHighSurrogate(codePoint) && index + 1 < decomposed.size()
            && decomposed.at(index + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(decomposed.at(index), decomposed.at(index + 1));
            width = 2;
        }
        if (u_charType(UChar32(codePoint)) != U_NON_SPACING_MARK)
            result.append(decomposed.mid(index, width));
        index += width - 1;
    }
    // Recomposes what the decomposition split without a nonspacing mark, such as Hangul syllables.
    return result.normalized(QString::NormalizationForm_C);
}

int TextService::codePointCompare(QStringView left, QStringView right)
{
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype index = 0; index < common; ++index) {
        char16_t a = left.at(index).unicode();
        char16_t b = right.at(index).unicode();
        if (a == b)
            continue;
        // UTF-16 unit order equals code-point order except that surrogates (above U+FFFF) must sort after
        // U+E000–U+FFFF: move both ranges so that they do.
        if (a >= 0xD800 && b >= 0xD800) {
            // U+E000–U+FFFF moves down to D800–F7FF and surrogates move up to F800–FFFF. U+FF5E
            // against U+1F600 compares FF5E with D83D, which become F75E and F83D, so U+FF5E sorts
            // first. When only one unit is D800 or above, the plain order is already right.
            a = a >= 0xE000 ? char16_t(a - 0x800) : char16_t(a + 0x2000);
            b = b >= 0xE000 ? char16_t(b - 0x800) : char16_t(b + 0x2000);
        }
        return a < b ? -1 : 1;
    }
    // With the shared part equal, the shorter text sorts first.
    return left.size() == right.size() ? 0 : (left.size() < right.size() ? -1 : 1);
}

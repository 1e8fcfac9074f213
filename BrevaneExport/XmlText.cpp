/*
 * Filters and escapes text for XML content in a single pass over its UTF-16 units. One helper
 * splits the text into allowed runs and hands each to a callback as a view, without copying;
 * sanitized() joins the runs, while appendEscaped() also replaces markup characters within them.
 */
#include "XmlText.h"

namespace {

// Calls consume(QStringView piece) for every run of characters XML allows, skipping the rest.
template<typename Consume> void forEachAllowedRun(QStringView text, Consume consume)
{
    const qsizetype length = text.size();
    qsizetype runStart = 0;
    qsizetype index = 0;
    while (index < length) {
        const char16_t unit = text[index].unicode();
        qsizetype width = 1;
        bool allowed;
        if (unit < 0x20) {
            allowed = unit == 0x09 || unit == 0x0A || unit == 0x0D;
        } else if (QChar::isHighSurrogate(unit)) {
            // A surrogate pair is kept as a whole, and a width of 2 steps over its low half, which
            // the next branch would otherwise drop as unpaired.
            allowed = index + 1 < length && QChar::isLowSurrogate(text[index + 1].unicode());
            width = allowed ? 2 : 1;
        } else if (QChar::isLowSurrogate(unit)) {
            allowed = false;
        } else {
            allowed = unit != 0xFFFE && unit != 0xFFFF;
        }
        if (!allowed) {
            // The run may be empty, for instance between two dropped characters in a row, so a
            // callback must accept empty pieces.
            consume(text.sliced(runStart, index - runStart));
            runStart = index + width;
        }
        index += width;
    }
    consume(text.sliced(runStart, length - runStart));
}

} // namespace

QString XmlText::sanitized(QStringView text)
{
    QString result;
    result.reserve(text.size());
    forEachAllowedRun(text, [&result](QStringView piece) { result.append(piece); });
    return result;
}

void XmlText::appendEscaped(QString &target, QStringView text)
{
    forEachAllowedRun(text, [&target](QStringView piece) {
        qsizetype plainStart = 0;
        for (qsizetype index = 0; index < piece.size(); ++index) {
            const char16_t unit = piece[index].unicode();
            const char16_t *entity = nullptr;
            switch (unit) {
            case u'&':
                entity = u"&amp;";
                break;
            case u'<':
                entity = u"&lt;";
                break;
            case u'>':
                entity = u"&gt;";
                break;
            default:
                // Continues the for loop, leaving ordinary characters to be appended in bulk.
                continue;
            }
            // For "a<b" this appends "a", then the entity; the append after the loop adds "b".
            target.append(piece.sliced(plainStart, index - plainStart));
            target.append(QStringView(entity));
            plainStart = index + 1;
        }
        target.append(piece.sliced(plainStart));
    });
}

QString XmlText::escaped(QStringView text)
{
    QString result;
    result.reserve(text.size() + 16);
    appendEscaped(result, text);
    return result;
}

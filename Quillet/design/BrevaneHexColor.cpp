#include "BrevaneHexColor.h"

#include <BrevaneModel/TextService.h>

#include <optional>

namespace {

int hexDigitValue(QChar character)
{
    const char16_t code = character.unicode();
    if (code >= u'0' && code <= u'9')
        return code - u'0';
    if (code >= u'a' && code <= u'f')
        return code - u'a' + 10;
    if (code >= u'A' && code <= u'F')
        return code - u'A' + 10;
    return -1;
}

// Reads the text as an unsigned number in base 16 the way the standard integer reading does: one leading
// plus sign is allowed, and a leading minus sign only when the number after it is zero.
std::optional<quint32> readUnsignedHex(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar character : text) {
        const int digit = hexDigitValue(character);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + quint64(digit);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (negative && value != 0)
        return std::nullopt;
    return quint32(value);
}

} // namespace

QColor brevaneFallbackGrey()
{
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);
}

QColor brevaneHexColor(const QString &text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    if (TextService::characterCount(digits) != 6)
        return brevaneFallbackGrey();
    const std::optional<quint32> value = readUnsignedHex(digits);
    if (!value)
        return brevaneFallbackGrey();
    return QColor::fromRgb(int((*value >> 16) & 0xFF), int((*value >> 8) & 0xFF), int(*value & 0xFF));
}

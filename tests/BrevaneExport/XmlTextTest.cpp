/*
 * Checks the two text steps behind the XML output: sanitized() drops characters that XML 1.0
 * cannot hold, and escaped() does the same and also replaces markup characters.
 */
#include "QtPrinters.h"
#include <BrevaneExport/XmlText.h>

#include <gmock/gmock.h>

namespace {

TEST(XmlTextTest, DropsCharactersXmlCannotCarry)
{
    // Stored as a surrogate pair in UTF-16. One case puts it between two unpaired halves, and the
    // pair must survive while both strays go.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct
    {
        QString text;
        QString kept;
    } cases[] = {
        { QStringLiteral("pasted\vtab"), QStringLiteral("pastedtab") },
        { QStringLiteral("nul") + QChar(0) + QStringLiteral(" bell\u0007 escape\u001B"),
          QStringLiteral("nul bell escape") },
        { QStringLiteral("tab\tline\ncarriage\r"), QStringLiteral("tab\tline\ncarriage\r") },
        { QStringLiteral("not") + QChar(0xFFFE) + QStringLiteral("chars") + QChar(0xFFFF), QStringLiteral("notchars") },
        { QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00), QStringLiteral("ab") },
        { QChar(0xDC00) + emoji + QChar(0xD83D), emoji },
        { QStringLiteral("Müller — ·"), QStringLiteral("Müller — ·") },
    };
    for (const auto &row : cases) {
        EXPECT_EQ(XmlText::sanitized(row.text), row.kept) << row.text.toStdString();
    }
}

TEST(XmlTextTest, EscapesAmpersandAndAngleBracketsOnly)
{
    // Quotes stay unescaped, which suits element content, and the vertical tab disappears.
    EXPECT_EQ(XmlText::escaped(QStringLiteral("R&D <b> \"quoted\" 'it's'\vend")),
              QStringLiteral("R&amp;D &lt;b&gt; \"quoted\" 'it's'end"));
    // Existing entities are escaped again, so the function must run just once on a text.
    EXPECT_EQ(XmlText::escaped(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
}

} // namespace

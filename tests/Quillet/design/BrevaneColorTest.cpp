/*
 * Checks how hex text becomes a colour, how the colour pairs resolve for a light or a dark
 * appearance, and when a palette counts as dark. The hex rows run through one loop and expect
 * either a parsed colour or the fallback grey. Appearance is passed in as a bool or a palette, so
 * no test here touches the application's own palette.
 */
#include <design/BrevaneAppearance.h>
#include <design/BrevaneColor.h>
#include <design/BrevaneHexColor.h>

#include <QPalette>

#include <gmock/gmock.h>

namespace {

const QColor lightInk = QColor::fromRgb(0x1b, 0x2a, 0x41);

struct HexCase
{
    const char16_t *text;
    QColor expected;
};

TEST(BrevaneHexColorTest, ReadsSixHexDigitsAndGivesGreyForEverythingElse)
{
    // Taken from the function, so the table only says which inputs fall back; the next test pins
    // down the grey itself.
    const QColor grey = brevaneFallbackGrey();
    const HexCase cases[] = {
        { u"#1B2A41", lightInk },
        { u"#1b2a41", lightInk },
        { u"1b2a41", lightInk },
        { u"  #1b2a41\n", lightInk },
        { u"##1b2a41", grey }, // only one "#" is dropped
        { u"#fff", grey }, // no shorthand
        { u"#1b2a41ff", grey }, // no alpha channel
        { u"#", grey },
        { u"", grey },
        { u"#12345g", grey },
        { u"+0f0f0f", grey }, // seven characters
        { u"+12345", QColor::fromRgb(0x01, 0x23, 0x45) }, // a plus sign and five digits
        { u"-00000", QColor::fromRgb(0, 0, 0) }, // minus zero is zero
        { u"-00001", grey }, // a negative number is not a colour
        { u"#12 345", grey },
        { u"#e\u0301e\u0301e\u0301", grey }, // six code points but three user-perceived characters
    };
    for (const HexCase &row : cases) {
        const QString text = QString::fromUtf16(row.text);
        EXPECT_EQ(brevaneHexColor(text), row.expected) << text.toStdString();
    }
}

TEST(BrevaneHexColorTest, FallbackIsOpaqueMidGrey)
{
    const QColor grey = brevaneHexColor(QStringLiteral("nonsense"));
    // Eight bits have no exact half: 127 of 255 is 0.498 and 128 is 0.502, and both pass.
    EXPECT_NEAR(grey.redF(), 0.5, 0.01);
    EXPECT_EQ(grey.redF(), grey.greenF());
    EXPECT_EQ(grey.redF(), grey.blueF());
    EXPECT_EQ(grey.alphaF(), 1.0f);
}

TEST(BrevaneColorTest, PairsResolveToTheirLightOrDarkValue)
{
    EXPECT_EQ(BrevaneColor::ink().resolved(false), lightInk);
    EXPECT_EQ(BrevaneColor::ink().resolved(true), QColor::fromRgb(0xec, 0xe3, 0xd0));
    EXPECT_EQ(BrevaneColor::paper().resolved(false), QColor::fromRgb(0xf8, 0xf2, 0xe4));
    EXPECT_EQ(BrevaneColor::paper().resolved(true), QColor::fromRgb(0x14, 0x18, 0x1f));
}

TEST(BrevaneColorTest, PaperLineIsInkAtSixteenPercentInEitherAppearance)
{
    for (const bool dark : { false, true }) {
        QColor line = BrevaneColor::paperLine().resolved(dark);
        // Leaves room for rounding to eight bits: 41 of 255 is 0.1608.
        EXPECT_NEAR(line.alphaF(), 0.16, 0.005);
        // QColor equality includes alpha, so it is made opaque before the comparison with ink.
        line.setAlphaF(1.0f);
        EXPECT_EQ(line, BrevaneColor::ink().resolved(dark));
    }
}

TEST(BrevaneAppearanceTest, DarkWindowColourMeansDarkAppearance)
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xf0, 0xf0, 0xf0));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    EXPECT_FALSE(BrevaneAppearance::isDark(light));
    EXPECT_TRUE(BrevaneAppearance::isDark(dark));
}

} // namespace

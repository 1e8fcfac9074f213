#include "BrevaneEyebrow.h"

#include "BrevaneColor.h"
#include "BrevaneFont.h"

namespace {

QFont eyebrowFont()
{
    QFont font = BrevaneFont::system(11, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}

} // namespace

BrevaneEyebrow::BrevaneEyebrow(const QString &text, QWidget *parent)
    : BrevaneText(displayText(text), eyebrowFont(), BrevaneColor::accent(), parent)
{ }

QString BrevaneEyebrow::displayText(const QString &text)
{
    // QString::toUpper uses the full Unicode mapping and no locale, so "ß" becomes "SS" everywhere.
    return tr("\u25C6 %1").arg(text.toUpper());
}

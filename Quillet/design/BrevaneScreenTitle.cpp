/*
 * Hands the heading's font and ink colour to BrevaneText once, so setTitle() has only the text to
 * replace.
 */
#include "BrevaneScreenTitle.h"

#include "BrevaneColor.h"
#include "BrevaneFont.h"

BrevaneScreenTitle::BrevaneScreenTitle(const QString &text, QWidget *parent)
    : BrevaneText(text, BrevaneFont::serif(26, QFont::Medium), BrevaneColor::ink(), parent)
{
    setObjectName(QStringLiteral("screenTitle"));
    setElideMode(Qt::ElideRight);
}

void BrevaneScreenTitle::setTitle(const QString &text)
{
    setText(text);
}

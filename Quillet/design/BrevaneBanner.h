#pragma once

#include "BrevaneColorPair.h"
#include "PaperSurface.h"

#include <QWidget>

class BrevaneText;

// A band across the top of a screen or window that tells something about all of it (a search that covered only
// part of the project, a project that cannot be written): a symbol and a wrapping line on a tint of the accent,
// with a hairline under it.
class BrevaneBanner : public PaperSurface<QWidget>
{
    Q_OBJECT

public:
    BrevaneBanner(const QString &symbol, BrevaneColorPair textColour, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BrevaneText *m_text;
};

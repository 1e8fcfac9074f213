#pragma once

#include "design/BrevaneColorPair.h"

#include <BrevaneModel/Finding.h>
#include <BrevaneModel/FindingEvidence.h>

#include <QFont>
#include <QRectF>

class QPainter;
class QWidget;

// The colours and small drawing habits the findings screens share: a role or a status always has one colour, and
// the tinted panels (lens, brief, excerpt card) are one rounded fill with a hairline of the same tint.
namespace FindingsPalette {

// Supports in success, complicates in danger, context in soft ink.
BrevaneColorPair roleColour(FindingEvidence::Role role);
// Developing in accent, supported in success, needs more evidence in danger.
BrevaneColorPair statusColour(Finding::Status status);
// Tiny bold capitals with a little tracking ("RESEARCH NOTE", "BOUNDARY").
QFont captionFont(int pixelSize = 9, qreal tracking = 0.7);
void paintTintedPanel(QPainter &painter, const QRectF &bounds, const BrevaneColorPair &tint, qreal fillOpacity,
                      qreal outlineOpacity, qreal cornerRadius);
// A widget that paints a tinted panel behind its layout.
QWidget *tintedPanel(const BrevaneColorPair &tint, qreal fillOpacity, qreal outlineOpacity, qreal cornerRadius,
                     QWidget *parent);

} // namespace FindingsPalette

namespace FindingsPalette {

// Word-wrapped plain text cut to `maxLines` (0: no limit), the last line elided; its height for a width, and drawing.
int wrappedHeight(const QFont &font, const QString &text, int width, int maxLines = 0);
void drawWrapped(QPainter &painter, const QRect &bounds, const QFont &font, const QColor &colour, const QString &text,
                 int maxLines = 0);
// One line, elided at the right when it does not fit.
void drawLine(QPainter &painter, const QRect &bounds, const QFont &font, const QColor &colour, const QString &text,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

} // namespace FindingsPalette

// Registers the findings screens' own symbols (the resources of a static library are not registered by themselves).
void ensureFindingsSymbols();

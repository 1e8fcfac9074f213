#pragma once

#include "CaseComparisonRow.h"

#include "design/BrevaneColorPair.h"

#include <QString>

#include <functional>

class BrevaneText;
class FittedListView;
class QFont;
class QWidget;

// Small builders the case screens share: texts in the palette, the count tints, a ledger of case rows.
namespace CaseViewParts {

BrevaneText *text(const QString &text, const QFont &font, const BrevaneColorPair &colour, QWidget *parent,
                  bool wraps = false, const QString &name = {});
// A short heading or figure that is always shown whole: neither wrapped nor cut, whatever sits beside it gives.
BrevaneText *wholeText(const QString &text, const QFont &font, const BrevaneColorPair &colour, QWidget *parent,
                       const QString &name = {});
QFont tracked(QFont font, qreal spacing);
// A list of case rows as tall as its rows; `onAction` runs a row's action.
FittedListView *caseList(const QList<CaseComparisonRow> &rows, std::function<void(const CaseComparisonRow &)> onAction,
                         QWidget *parent, const QString &name);
// An empty state that fits a rail as narrow as 240: tighter margins, title and message wrapped to the rail.
QWidget *railEmptyState(const QString &icon, const QString &title, const QString &message, QWidget *parent);
// A stat of the reading cards: the value over its upper-cased label.
QWidget *stat(const QString &value, const QString &label, const BrevaneColorPair &tint, QWidget *parent);

} // namespace CaseViewParts

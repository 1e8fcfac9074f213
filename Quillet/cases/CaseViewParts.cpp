/*
 * Builds the small widgets the case screens are put together from. Each one is created under the
 * parent passed in, so Qt's ownership frees it with that parent. The list builder wires rows,
 * painting and activation together in a fixed order, and the stat builder stacks two texts from
 * the same text builder.
 */
#include "CaseViewParts.h"

#include "CaseRowDelegate.h"
#include "CaseRowListModel.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneEmptyState.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneText.h"
#include "design/FittedListView.h"

#include <QVBoxLayout>

BrevaneText *CaseViewParts::text(const QString &shown, const QFont &font, const BrevaneColorPair &colour,
                                 QWidget *parent, bool wraps, const QString &name)
{
    auto *label = new BrevaneText(shown, font, colour, parent);
    label->setWordWrap(wraps);
    // Only an unwrapped text is cut with an ellipsis; a wrapped one grows downwards instead.
    if (!wraps)
        label->setElideMode(Qt::ElideRight);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

BrevaneText *CaseViewParts::wholeText(const QString &shown, const QFont &font, const BrevaneColorPair &colour,
                                      QWidget *parent, const QString &name)
{
    auto *label = text(shown, font, colour, parent, false, name);
    // Replaces the right-hand ellipsis that text() has just set for unwrapped labels.
    label->setElideMode(Qt::ElideNone);
    return label;
}

QFont CaseViewParts::tracked(QFont font, qreal spacing)
{
    // Absolute spacing is in pixels, not a percentage; the font came by value, so the caller's
    // copy keeps its own spacing.
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

FittedListView *CaseViewParts::caseList(const QList<CaseComparisonRow> &rows,
                                        std::function<void(const CaseComparisonRow &)> onAction, QWidget *parent,
                                        const QString &name)
{
    auto *list = new FittedListView(parent);
    list->setObjectName(name);
    auto *model = new CaseRowListModel(list);
    // Filled before the list sees the model, so its first measuring already covers the rows.
    model->setRows(rows);
    auto *delegate = new CaseRowDelegate(std::move(onAction), list);
    // The delegate first: the list measures every row as soon as it has a model, and the stock delegate would lay
    // out each row's text to do so.
    list->setItemDelegate(delegate);
    list->setModel(model);
    // The delegate holds the action, so a row triggered from the list runs the same callback as a
    // click the delegate handles itself.
    QObject::connect(list, &FittedListView::rowTriggered, delegate, &CaseRowDelegate::trigger);
    return list;
}

QWidget *CaseViewParts::stat(const QString &value, const QString &label, const BrevaneColorPair &tint, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(text(value, BrevaneFont::serif(20, QFont::DemiBold), tint, block));
    column->addWidget(
        text(label.toUpper(), tracked(BrevaneFont::system(8, QFont::Bold), 0.55), BrevaneColor::inkFaint(), block));
    return block;
}

QWidget *CaseViewParts::railEmptyState(const QString &icon, const QString &title, const QString &message,
                                       QWidget *parent)
{
    auto *empty = new BrevaneEmptyState(icon, title, message, std::nullopt, {}, parent);
    empty->layout()->setContentsMargins(8, 16, 8, 16);
    // A 240 rail less the 8 margins on both sides leaves 224, so 220 fits.
    constexpr int railTextWidth = 220;
    if (auto *heading = empty->findChild<BrevaneText *>(QStringLiteral("emptyStateTitle"))) {
        heading->setWordWrap(true);
        heading->setFixedWidth(railTextWidth);
        // The height is asked for at the fixed width and kept as a minimum, so the layout can't
        // squeeze wrapped lines out of sight.
        heading->setMinimumHeight(heading->heightForWidth(railTextWidth));
    }
    if (auto *body = empty->findChild<BrevaneText *>(QStringLiteral("emptyStateMessage"))) {
        body->setFixedWidth(railTextWidth);
        body->setMinimumHeight(body->heightForWidth(railTextWidth));
    }
    return empty;
}

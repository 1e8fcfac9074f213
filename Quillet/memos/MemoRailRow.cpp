/*
 * Turns a memo and its resolved links into the texts of a rail row. context() picks the first link
 * present, and contextLine() words that choice, so the two cannot disagree.
 */
#include "MemoRailRow.h"

#include "models/MemoText.h"

#include <QCoreApplication>

QString MemoRailRow::title() const
{
    return MemoText::displayTitle(memo.title);
}

QString MemoRailRow::kindLine() const
{
    return displayName(memo.kind).toUpper();
}

MemoRailRow::Context MemoRailRow::context() const
{
    if (researchQuestion)
        return Context::researchQuestion;
    if (finding)
        return Context::focusedFinding;
    if (!memo.caseIds.isEmpty())
        return Context::cases;
    return Context::preview;
}

QString MemoRailRow::contextLine() const
{
    switch (context()) {
    case Context::researchQuestion:
        // Dereferencing is valid because context() returns this case only when the question is
        // set; the same holds for the finding below.
        return QStringLiteral("Q · ") + researchQuestion->question;
    case Context::focusedFinding:
        return QCoreApplication::translate("MemoRailRow", "Focus · ") + finding->title;
    case Context::cases: {
        // At least 1 here, since an empty list falls to the preview.
        const qsizetype count = memo.caseIds.size();
        return QString::number(count)
            + (count == 1 ? QCoreApplication::translate("MemoRailRow", " linked case")
                          : QCoreApplication::translate("MemoRailRow", " linked cases"));
    }
    case Context::preview:
        break;
    }
    return MemoText::bodyPreview(memo.body);
}

#pragma once

#include <QString>

// Small text rules shared by the memo rail, the memo editor and the memo cards of a research question.
namespace MemoText {

// The title a memo is listed under: its own, or "Untitled memo" when it has none (a title of spaces is kept).
QString displayTitle(const QString &title);
// A memo's writing on one line: the non-empty lines joined by single spaces, "No writing yet" when none is left.
// Every line break counts (CR, LF, CRLF, VT, FF, NEL, LS, PS); spaces and tabs inside a line stay as written.
QString bodyPreview(const QString &body);
// Runs of characters between Unicode whitespace and line breaks.
int wordCount(const QString &body);

} // namespace MemoText

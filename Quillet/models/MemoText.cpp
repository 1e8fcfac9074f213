/*
 * Derives the display title, one-line preview and word count of a memo from its text, keeping no
 * state. The preview and the count share isLineBreak(), so both part text at the same breaks.
 */
#include "MemoText.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

bool isLineBreak(QChar character)
{
    switch (character.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

QString MemoText::displayTitle(const QString &title)
{
    return title.isEmpty() ? QCoreApplication::translate("MemoText", "Untitled memo") : title;
}

QString MemoText::bodyPreview(const QString &body)
{
    // A CRLF pair splits into an empty piece between its two characters, which is dropped like any empty line.
    QStringList lines;
    QString line;
    for (const QChar character : body) {
        if (isLineBreak(character)) {
            if (!line.isEmpty())
                lines.append(line);
            line.clear();
        } else {
            line.append(character);
        }
    }
    // The last line has no break after it to store it. "a\n\nb" gives the pieces "a" and "b",
    // hence "a b".
    if (!line.isEmpty())
        lines.append(line);
    if (lines.isEmpty())
        return QCoreApplication::translate("MemoText", "No writing yet");
    return lines.join(u' ');
}

int MemoText::wordCount(const QString &body)
{
    int count = 0;
    bool inWord = false;
    for (const QChar character : body) {
        const bool separates = character.isSpace() || isLineBreak(character);
        // Counts on entering a word, so repeated separators add nothing: " one  two" counts 2.
        if (!separates && !inWord)
            ++count;
        inWord = !separates;
    }
    return count;
}

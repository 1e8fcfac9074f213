#include "PromptText.h"

#include <QTextBoundaryFinder>

namespace PromptText {

namespace {

// The UTF-16 position after `count` characters, or -1 when the text has no more than `count` of them.
qsizetype positionAfter(const QString &text, qsizetype count)
{
    if (count >= text.size())
        return -1;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (finder.position() >= text.size())
            return -1;
        if (++seen == count)
            return finder.position();
    }
    return -1;
}

} // namespace

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString leadingCharacters(const QString &text, qsizetype count)
{
    if (count <= 0)
        return {};
    const qsizetype end = positionAfter(text, count);
    return end < 0 ? text : text.left(end);
}

QString cut(const QString &text, qsizetype limit, const QString &mark)
{
    if (limit <= 0)
        return text.isEmpty() ? text : mark;
    const qsizetype end = positionAfter(text, limit);
    return end < 0 ? text : text.left(end) + mark;
}

} // namespace PromptText

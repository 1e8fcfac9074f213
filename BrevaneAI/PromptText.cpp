/*
 * Measures and cuts text by the positions GraphemeText reports, where a negative position means
 * the text is kept whole.
 */
#include "PromptText.h"

#include <BrevaneModel/GraphemeText.h>

namespace PromptText {

qsizetype characterCount(const QString &text)
{
    return GraphemeText::count(text);
}

QString leadingCharacters(const QString &text, qsizetype count)
{
    if (count <= 0)
        return {};
    const qsizetype end = GraphemeText::positionAfter(text, count);
    return end < 0 ? text : text.left(end);
}

QString cut(const QString &text, qsizetype limit, const QString &mark)
{
    if (limit <= 0)
        return text.isEmpty() ? text : mark;
    const qsizetype end = GraphemeText::positionAfter(text, limit);
    // The mark comes on top of the limit: 240 characters and an ellipsis make 241.
    return end < 0 ? text : text.left(end) + mark;
}

} // namespace PromptText

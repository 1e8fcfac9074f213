#pragma once

#include <QString>

// Text measures for prompts and answers: lengths count user-perceived characters, never bytes or UTF-16 units,
// so a cut never splits an accented letter or an emoji.
namespace PromptText {

qsizetype characterCount(const QString &text);
// The first `count` user-perceived characters.
QString leadingCharacters(const QString &text, qsizetype count);
// The text itself when it has at most `limit` characters, else its first `limit` characters and `mark`.
QString cut(const QString &text, qsizetype limit, const QString &mark);

} // namespace PromptText

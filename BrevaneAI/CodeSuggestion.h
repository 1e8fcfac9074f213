#pragma once

#include <QString>
#include <QUuid>

// The local model's proposal for a passage: one code of the list it was shown.
struct CodeSuggestion
{
    QUuid codeId;
    // In 0...1.
    double confidence = 0;
    // The model's own words, untrimmed; may be empty.
    QString rationale;

    bool operator==(const CodeSuggestion &other) const = default;
};

#pragma once

#include <QString>
#include <QUuid>

// The editable copy of a research question that the detail autosaves.
struct QuestionDraft
{
    QUuid id;
    QString question;
    QString focus;

    bool operator==(const QuestionDraft &) const = default;
};

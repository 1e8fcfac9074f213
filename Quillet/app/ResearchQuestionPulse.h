#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// One research question on Research Home: how much its findings carry and the one thing to do next for it.
struct ResearchQuestionPulse
{
    QUuid id;
    QString question;
    QString focus;
    int findingCount = 0;
    int evidenceCount = 0;
    // The question's finding that needs work first; absent while the question has no finding.
    std::optional<QUuid> attentionFindingID;
    QString attention;

    friend bool operator==(const ResearchQuestionPulse &, const ResearchQuestionPulse &) = default;
};

#pragma once

#include <QJsonObject>
#include <QString>

// The frame of the study: its overall question, the material boundary and the working lens the evidence should
// complicate. It is kept in the project's settings, never on its own.
struct StudyFrame
{
    QString researchQuestion;
    QString scope;
    QString workingLens;

    static inline const QString researchQuestionKey = QStringLiteral("studyFrame.researchQuestion");
    static inline const QString scopeKey = QStringLiteral("studyFrame.scope");
    static inline const QString workingLensKey = QStringLiteral("studyFrame.workingLens");

    // True when every field is empty once trimmed: a frame of blanks says nothing.
    bool isEmpty() const;

    QJsonObject toJson() const;
    static StudyFrame fromJson(const QJsonValue &json);

    friend bool operator==(const StudyFrame &left, const StudyFrame &right);
};

/*
 * Tests, converts and compares the three texts of a study frame. Texts are written to JSON
 * untrimmed, so a frame of spaces counts as empty yet keeps its spaces.
 */
#include "StudyFrame.h"

#include "JsonReader.h"
#include "TextService.h"

bool StudyFrame::isEmpty() const
{
    // One field with visible text is enough to make the frame non-empty.
    return TextService::isBlank(researchQuestion) && TextService::isBlank(scope) && TextService::isBlank(workingLens);
}

QJsonObject StudyFrame::toJson() const
{
    return QJsonObject {
        { QStringLiteral("researchQuestion"), researchQuestion },
        { QStringLiteral("scope"), scope },
        { QStringLiteral("workingLens"), workingLens },
    };
}

StudyFrame StudyFrame::fromJson(const QJsonValue &json)
{
    const JsonReader reader(json);
    // Filled by position, so the reads must follow the field order of the struct.
    return StudyFrame { reader.string(QStringLiteral("researchQuestion")), reader.string(QStringLiteral("scope")),
                        reader.string(QStringLiteral("workingLens")) };
}

bool operator==(const StudyFrame &left, const StudyFrame &right)
{
    return TextService::canonicallyEqual(left.researchQuestion, right.researchQuestion)
        && TextService::canonicallyEqual(left.scope, right.scope)
        && TextService::canonicallyEqual(left.workingLens, right.workingLens);
}

#pragma once

#include <app/ProjectSession.h>

#include <BrevaneModel/CodeAssignment.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace QuilletTest {

// What the model answers when it picks the n-th code of the list, with its reason.
inline QString choice(int number, const QString &rationale)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject { { "choice", number }, { "rationale", rationale } }).toJson(QJsonDocument::Compact));
}

// The model's suggestions stored on a line, leaving out those in `before` (the sample's own, older than a test).
inline QList<CodeAssignment> storedSuggestions(const BrevaneDatabase &store, const QUuid &lineId,
                                               const QSet<QUuid> &before)
{
    QList<CodeAssignment> found;
    for (const CodeAssignment &assignment : store.fetchCodeAssignments(lineId)) {
        if (assignment.source == CodeAssignmentSource::aiSuggested && !before.contains(assignment.id))
            found.append(assignment);
    }
    return found;
}

} // namespace QuilletTest

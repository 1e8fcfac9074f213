#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace QuilletTest {

// What the model answers when it picks the n-th code of the list, with its reason.
inline QString choice(int number, const QString &rationale)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject { { "choice", number }, { "rationale", rationale } }).toJson(QJsonDocument::Compact));
}

} // namespace QuilletTest

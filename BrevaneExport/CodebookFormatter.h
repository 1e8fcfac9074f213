#pragma once

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

// The codebook in code-tree order, hierarchy shown by indentation, with each code's accepted usage count.
class CodebookFormatter
{
public:
    CodebookFormatter() = delete;

    // "Code,Definition,Color,Usage Count (Accepted)"; names indented two spaces per level, definitions as stored.
    static QString csv(const QList<Code> &codes, const QList<CodeAssignment> &assignments);
    // The same, with each code's accepted usage already counted (by code identifier; a code not named has none).
    static QString csv(const QList<Code> &codes, const QHash<QUuid, qint64> &acceptedUsage);
    // Throws ExportError when the document cannot be packaged.
    static QByteArray docx(const QString &projectTitle, const QList<Code> &codes,
                           const QList<CodeAssignment> &assignments);
};

#pragma once

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>

#include <QByteArray>
#include <QList>
#include <QString>

// The codebook in code-tree order, hierarchy shown by indentation, with each code's accepted usage count.
class CodebookFormatter
{
public:
    CodebookFormatter() = delete;

    // "Code,Definition,Color,Usage Count (Accepted)"; names indented two spaces per level, definitions as stored.
    static QString csv(const QList<Code> &codes, const QList<CodeAssignment> &assignments);
    // Throws ExportError when the document cannot be packaged.
    static QByteArray docx(const QString &projectTitle, const QList<Code> &codes,
                           const QList<CodeAssignment> &assignments);
};

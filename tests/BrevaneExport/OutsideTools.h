#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Real tools reading what the writers produce: Info-ZIP's unzip, Debian's python3 zipfile module and
// libxml2's xmllint. A tool that is not installed is reported missing, and the caller skips the check.
namespace OutsideTools {

struct ArchiveReport
{
    bool toolsAvailable = false;
    QStringList problems;     // empty when every tool accepted the archive
    QStringList memberNames;  // as python3 reads them, in archive order
    QList<int> memberFlags;   // general purpose flags as python3 reads them
};

bool available();

// Writes the archive to a temporary file, runs `unzip -t`, reads it with python3's zipfile (testzip, names,
// flags) and, when lintXmlParts is set, runs `xmllint --noout` on every member ending in .xml or .rels.
ArchiveReport checkArchive(const QByteArray &archive, bool lintXmlParts);

// The bytes of one member as python3's zipfile extracts them.
QByteArray extractMember(const QByteArray &archive, const QString &memberName);

} // namespace OutsideTools

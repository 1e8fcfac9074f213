#pragma once

#include <QList>
#include <QString>

// The picker's case filter: every option, only options from recordings the finding does not reach yet, or only
// options from recordings it already reaches.
enum class EvidenceCaseLens { all = 1, newCases, representedCases };

// "All material", "New cases", "Seen cases".
QString displayName(EvidenceCaseLens lens);
const QList<EvidenceCaseLens> &allEvidenceCaseLenses();

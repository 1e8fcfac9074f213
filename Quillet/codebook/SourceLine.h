#pragma once

#include <QString>
#include <QStringList>

// The one-line source of a quotation: its present parts joined by a middle dot.
class SourceLine
{
public:
    SourceLine() = delete;

    // Empty parts are dropped; the rest are joined by " · ".
    static QString joined(const QStringList &parts);
};

#pragma once

#include "CodedQuoteRow.h"

#include <QList>
#include <QString>

// The audit-trail CSV of coding decisions, every status, in the builder's order.
class CodedQuotesFormatter
{
public:
    CodedQuotesFormatter() = delete;

    static QString csv(const QList<CodedQuoteRow> &rows);
};

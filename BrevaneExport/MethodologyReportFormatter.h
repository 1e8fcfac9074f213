#pragma once

#include "MethodologyReportData.h"
#include "StyledDocument.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The methodology report in its four forms: Markdown, the styled text the report screen shows, DOCX and PDF
// (US Letter, 54-point margins, "Page N" centred in every footer). Every form computes its values from the data
// anew (MethodologyReportContent); nothing is cached between calls, and every call may run on any thread.
class MethodologyReportFormatter
{
public:
    MethodologyReportFormatter() = delete;

    static QString markdown(const MethodologyReportData &data);

    // The styled forms print the day they were generated, twice, identically; the first overloads take today.
    static StyledDocument attributedString(const MethodologyReportData &data);
    static StyledDocument attributedString(const MethodologyReportData &data, const QDateTime &generatedAt);

    // Throw ExportError when the file cannot be produced.
    static QByteArray docx(const MethodologyReportData &data);
    static QByteArray pdf(const MethodologyReportData &data);
    static QByteArray pdf(const StyledDocument &document);
};

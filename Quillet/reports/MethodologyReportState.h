#pragma once

#include "app/AppAlertError.h"

#include <BrevaneExport/MethodologyReportData.h>
#include <BrevaneExport/StyledDocument.h>

#include <QObject>
#include <QPointer>

#include <optional>

class ExportWriter;
class Job;
class ProjectSession;

// The "Methodology" tab without its widgets: reads what the report counts (of the transcripts only the coded lines,
// without their words) and renders the report (Markdown and the styled text shown) on the job runner each time it
// is asked to generate, and saves it as Word, PDF or Markdown. The last successful report is kept when a later
// generation fails.
class MethodologyReportState : public QObject
{
    Q_OBJECT

public:
    enum class Phase { generating = 1, failed, shown };

    explicit MethodologyReportState(ProjectSession &session, QObject *parent = nullptr);
    ~MethodologyReportState() override;

    ExportWriter &writer() const { return *m_writer; }

    void generateReport();

    // Generating from the start, before the first generation has begun.
    Phase phase() const;
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const QString &reportMarkdown() const { return m_reportMarkdown; }
    const std::optional<MethodologyReportData> &reportData() const { return m_reportData; }
    const StyledDocument &reportAttributed() const { return m_reportAttributed; }

    // Each asks where to save "Methodology_Report.<extension>"; Word and PDF need a generated report.
    void saveAsWord();
    void saveAsPDF();
    void saveToFile();

    const std::optional<AppAlertError> &saveError() const { return m_saveError; }
    void dismissSaveError();
    // The title of the alert that tells of a failed save, whether the report or the project window tells it.
    static QString saveErrorTitle();

    // "Quillet <version>", or "Quillet" when the application has no version.
    static QString toolVersion();

signals:
    void phaseChanged();
    void saveErrorChanged();

private:
    struct Generated;

    ProjectSession &m_session;
    ExportWriter *m_writer;
    QPointer<Job> m_job;

    QString m_reportMarkdown = QStringLiteral("Generating report...");
    std::optional<MethodologyReportData> m_reportData;
    StyledDocument m_reportAttributed;
    bool m_isGenerating = true;
    std::optional<QString> m_errorMessage;
    std::optional<AppAlertError> m_saveError;
};

#pragma once

#include "ExportScope.h"
#include "ExportsData.h"

#include "app/AppAlertError.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class ExportWriter;
class Job;
class ProjectSession;

// The "Reports & Exports" screen without its widgets: the few rows it names and the coding counted where it lies
// (never the transcripts or the coding itself), the tab shown, the two scope options and everything derived from
// them (scoped lists, summary figures, previews, which exports may start), and the export actions. Reading the
// project, deriving the previews and writing files all run on the job runner; an export reads the rows it writes
// when it runs. The screen never writes to the project.
class ExportsState : public QObject
{
    Q_OBJECT

public:
    enum class ReportSection { transcripts = 1, codebook, matrices, quotations, methodology, fullPackage };
    enum class ExportFormat { docx = 1, srt, vtt, plainText };

    ExportsState(ProjectSession &session, QObject *parent = nullptr);
    ~ExportsState() override;

    static QList<ReportSection> sections();
    // The tab label: "Transcripts", "Codebook", …
    static QString title(ReportSection section);

    ProjectSession &session() const { return m_session; }
    ExportWriter &writer() const { return *m_writer; }

    // Reads what the screen holds, in the background; it changes when the read and the previews are done. A read
    // that fails keeps what the reads before it gave and the older rows after it, and sets loadError.
    void load();

    ReportSection selectedSection() const { return m_selectedSection; }
    void setSelectedSection(ReportSection section);
    // A new option derives the scope again in the background; changed() follows once it is in.
    bool includeUnusedCodes() const { return m_includeUnusedCodes; }
    void setIncludeUnusedCodes(bool include);
    bool includeUncodedSources() const { return m_includeUncodedSources; }
    void setIncludeUncodedSources(bool include);

    // A read has brought the rows: until then the counts and figures are not known, only empty.
    bool hasRead() const { return m_hasRead; }

    const std::optional<Project> &project() const { return m_data->project; }
    // The project's title, or "Quillet" until a project row has been read.
    QString projectTitle() const { return project() ? project()->title : QStringLiteral("Quillet"); }
    const QList<Code> &codes() const { return m_data->codes; }
    const QList<CodingTally> &codingTallies() const { return m_data->tallies; }
    const QList<Recording> &recordings() const { return m_data->recordings; }
    const QList<Speaker> &speakers() const { return m_data->speakers; }

    // The scope rules; every list keeps the order of the list it is taken from.
    const QList<Code> &scopedCodes() const { return m_scope.codes; }
    qint64 scopedAssignmentCount() const { return m_scope.assignmentCount; }
    qint64 acceptedQuoteCountForScope() const { return m_scope.acceptedQuoteCount; }
    qint64 acceptedQuoteCount() const { return m_scope.projectAcceptedQuoteCount; }
    const QList<Recording> &scopedRecordings() const { return m_scope.recordings; }
    const QList<Speaker> &scopedSpeakers() const { return m_scope.speakers; }

    // Cards 1 to 6 need a scoped code with an accepted quotation; the package needs a recording.
    bool canExportCodedWork() const;
    bool canExportPackage() const;
    static QString codedWorkHint();
    static QString packageHint();
    static QString enabledHint();
    static QString readingHint();
    // The tooltip of a button its rule keeps disabled: `missing` (one of the hints above) once the rows are read.
    // Before that nothing is known to be missing: while they are read it says so, after a first read that failed
    // it says nothing.
    QString disabledHint(const QString &missing) const;

    // Each is empty until a read has brought the rows: a preview of the empty lists would claim an empty project.
    QString codebookPreview() const { return onceRead(m_scope.codebookPreview); }
    QString matrixByRecordingPreview() const { return onceRead(m_scope.matrixByRecordingPreview); }
    QString matrixBySpeakerPreview() const { return onceRead(m_scope.matrixBySpeakerPreview); }
    QString workbookPreview() const;
    QString quoteTablePreview() const { return onceRead(m_scope.quoteTablePreview); }
    QString fullPackagePreview() const;
    // The first lines of a CSV (empty lines dropped, so CR LF gives no blank lines) and "… +N more rows".
    static QString previewCSV(const QString &text, int maxLines) { return ExportScope::previewCSV(text, maxLines); }

    // Suggested names: the title, an em dash and what the file holds; transcripts take the recording's name.
    void exportCodebookWord();
    void exportCodebookCSV();
    void exportMatrixByRecording();
    void exportMatrixBySpeaker();
    void exportWorkbook();
    void exportQuoteTable();
    // Everything, whatever the scope options; nothing happens without a project row.
    void exportFullPackage();
    void exportTranscript(const QUuid &recordingId, ExportFormat format);

    const std::optional<AppAlertError> &loadError() const { return m_loadError; }
    const std::optional<AppAlertError> &saveError() const { return m_saveError; }
    void dismissLoadError();
    void dismissSaveError();
    // The title of the alert that tells of a failed export, whether this screen or the project window tells it.
    static QString saveErrorTitle();

    static QString toolVersion();

signals:
    // The rows, the tab or the scope derived from an option changed: everything derived may read differently.
    void changed();
    void sectionChanged();
    void loadErrorChanged();
    void saveErrorChanged();

private:
    struct Derived;
    // What the coded exports write: the scoped codes, recordings and speakers, with the coding read in the job.
    struct CodedExport;

    // Derives the scope (reading first when a load is pending), replacing the work under way.
    void derive();
    void apply(const Derived &derived);
    CodedExport codedExport() const;
    QString onceRead(const QString &text) const { return m_hasRead ? text : QString(); }
    void failExport(const QString &message);

    ProjectSession &m_session;
    ExportWriter *m_writer;
    QPointer<Job> m_job;
    // A load was asked for and its read has not been delivered yet.
    bool m_readPending = false;
    bool m_hasRead = false;

    ReportSection m_selectedSection = ReportSection::matrices;
    bool m_includeUnusedCodes = true;
    bool m_includeUncodedSources = true;

    // Shared with the work under way, never changed in place: a new read replaces it whole.
    std::shared_ptr<const ExportsData> m_data;
    ExportScope m_scope;

    std::optional<AppAlertError> m_loadError;
    std::optional<AppAlertError> m_saveError;
};

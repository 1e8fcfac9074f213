#pragma once

#include "app/AppAlertError.h"

#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Finding.h>
#include <BrevaneModel/FindingEvidence.h>
#include <BrevaneModel/Project.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/ResearchMemo.h>
#include <BrevaneModel/ResearchQuestion.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include <QHash>
#include <QObject>
#include <QPointer>

#include <optional>

class ExportWriter;
class Job;
class ProjectSession;

// The "Reports & Exports" screen without its widgets: the project's rows as last read, the tab shown, the two
// scope options and everything derived from them (scoped lists, summary figures, previews, which exports may
// start), and the export actions. Reading the project and writing files both run on the job runner; the screen
// never writes to the project.
class ExportsState : public QObject
{
    Q_OBJECT

public:
    enum class Section { transcripts = 1, codebook, matrices, quotations, methodology, fullPackage };
    enum class TranscriptFormat { docx = 1, srt, vtt, plainText };

    ExportsState(ProjectSession &session, QObject *parent = nullptr);
    ~ExportsState() override;

    static QList<Section> sections();
    // The tab label: "Transcripts", "Codebook", …
    static QString title(Section section);

    ProjectSession &session() const { return m_session; }
    ExportWriter &writer() const { return *m_writer; }

    // Reads every row the screen needs, in the background; the lists change when the read has finished. A read
    // that fails keeps what the reads before it gave and the older lists after it, and sets loadError.
    void load();

    Section selectedSection() const { return m_selectedSection; }
    void setSelectedSection(Section section);
    bool includeUnusedCodes() const { return m_includeUnusedCodes; }
    void setIncludeUnusedCodes(bool include);
    bool includeUncodedSources() const { return m_includeUncodedSources; }
    void setIncludeUncodedSources(bool include);

    const std::optional<Project> &project() const { return m_project; }
    // The project's title, or "Quillet" until a project row has been read.
    QString projectTitle() const { return m_project ? m_project->title : QStringLiteral("Quillet"); }
    const QList<Code> &codes() const { return m_codes; }
    const QList<CodeAssignment> &assignments() const { return m_assignments; }
    const QList<Segment> &segments() const { return m_segments; }
    const QList<Recording> &recordings() const { return m_recordings; }
    const QList<Speaker> &speakers() const { return m_speakers; }
    const QList<Finding> &findings() const { return m_findings; }
    const QList<FindingEvidence> &findingEvidence() const { return m_findingEvidence; }
    const QList<ResearchQuestion> &researchQuestions() const { return m_researchQuestions; }
    const QList<ResearchMemo> &researchMemos() const { return m_researchMemos; }

    // The scope rules; every list keeps the order of the list it is taken from.
    QList<CodeAssignment> acceptedAssignments() const;
    QList<Code> scopedCodes() const;
    QList<CodeAssignment> scopedAssignments() const;
    QList<CodeAssignment> acceptedAssignmentsForScope() const;
    QList<Recording> scopedRecordings() const;
    QList<Speaker> scopedSpeakers() const;

    // Cards 1 to 6 need a scoped code with an accepted quotation; the package needs a recording.
    bool canExportCodedWork() const;
    bool canExportPackage() const;
    static QString codedWorkHint();
    static QString packageHint();
    static QString enabledHint();

    QString codebookPreview() const;
    QString matrixByRecordingPreview() const;
    QString matrixBySpeakerPreview() const;
    QString workbookPreview() const;
    QString quoteTablePreview() const;
    QString fullPackagePreview() const;
    // The first lines of a CSV (empty lines dropped, so CR LF gives no blank lines) and "… +N more rows".
    static QString previewCSV(const QString &text, int maxLines);

    // Suggested names: the title, an em dash and what the file holds; transcripts take the recording's name.
    void exportCodebookWord();
    void exportCodebookCSV();
    void exportMatrixByRecording();
    void exportMatrixBySpeaker();
    void exportWorkbook();
    void exportQuoteTable();
    // Everything, whatever the scope options; nothing happens without a project row.
    void exportFullPackage();
    void exportTranscript(const QUuid &recordingId, TranscriptFormat format);

    const std::optional<AppAlertError> &loadError() const { return m_loadError; }
    const std::optional<AppAlertError> &saveError() const { return m_saveError; }
    void dismissLoadError();
    void dismissSaveError();

    static QString toolVersion();

signals:
    // The lists, the tab or an option changed: everything derived may read differently.
    void changed();
    void sectionChanged();
    void loadErrorChanged();
    void saveErrorChanged();

private:
    struct Loaded;

    void apply(const Loaded &loaded);
    void failExport(const QString &message);

    ProjectSession &m_session;
    ExportWriter *m_writer;
    QPointer<Job> m_loadJob;

    Section m_selectedSection = Section::matrices;
    bool m_includeUnusedCodes = true;
    bool m_includeUncodedSources = true;

    std::optional<Project> m_project;
    QList<Code> m_codes;
    QList<CodeAssignment> m_assignments;
    QList<Segment> m_segments;
    QList<Recording> m_recordings;
    QList<Speaker> m_speakers;
    QList<Finding> m_findings;
    QList<FindingEvidence> m_findingEvidence;
    QList<ResearchQuestion> m_researchQuestions;
    QList<ResearchMemo> m_researchMemos;

    std::optional<AppAlertError> m_loadError;
    std::optional<AppAlertError> m_saveError;
};

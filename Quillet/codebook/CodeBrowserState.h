#pragma once

#include "CodeQuote.h"

#include "app/AppAlertError.h"

#include <BrevaneExport/CodeTreeRow.h>
#include <BrevaneExport/CodedQuoteRow.h>
#include <BrevaneModel/Code.h>
#include <BrevaneModel/CodeAssignment.h>
#include <BrevaneModel/Recording.h>
#include <BrevaneModel/Segment.h>
#include <BrevaneModel/Speaker.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

class Job;
class ProjectSession;

// Browse by Code without its widgets: a code picked in the codebook tree, its accepted quotations (with those of
// its sub-codes when asked), whole lines in a row joined into passages, each with its source and the lines around
// it, and the two CSV exports. It only reads project data; it reloads when the session announces a change to
// codes, coding, lines, recordings or speakers.
class CodeBrowserState : public QObject
{
    Q_OBJECT

public:
    using OpenSegment = std::function<void(const QUuid &recordingId, const QUuid &segmentId)>;
    // Hands a finished export to the researcher; by default FileExport's save panel.
    using SaveText = std::function<void(const QString &text, const QString &suggestedName,
                                        const std::function<void(const QString &message)> &onError)>;

    enum class Detail { noCodes = 1, noSelection, noQuotes, quotes };

    CodeBrowserState(ProjectSession &session, OpenSegment onOpenSegment, QObject *parent = nullptr);
    ~CodeBrowserState() override;

    // The five reads, in order; the first that fails ends the load, keeping what was read before it.
    void loadData();

    const QList<Code> &codes() const { return m_codes; }
    const QList<CodeAssignment> &assignments() const { return m_assignments; }
    const QList<Segment> &segments() const { return m_segments; }
    const QList<Recording> &recordings() const { return m_recordings; }
    const QList<Speaker> &speakers() const { return m_speakers; }
    QList<CodeTreeRow> treeRows() const;

    const std::optional<QUuid> &selectedCodeId() const { return m_selectedCodeId; }
    void setSelectedCodeId(const std::optional<QUuid> &codeId);
    bool includeSubcodes() const { return m_includeSubcodes; }
    void setIncludeSubcodes(bool include);
    bool selectedHasSubcodes() const;
    QSet<QUuid> effectiveCodeIds(const QUuid &codeId) const;

    // The selected code's quotations as shown (derived again whenever the rows or the choice change).
    const QList<CodeQuote> &shownQuotes() const { return m_shownQuotes; }
    QList<CodeQuote> quotes(const QSet<QUuid> &codeIds) const;
    QString sourceLine(const CodeQuote &quote) const;
    Detail detail() const;
    QString noQuotesMessage() const;

    bool isExpanded(const QUuid &quoteId) const { return m_expandedQuoteIds.contains(quoteId); }
    void toggleExpanded(const QUuid &quoteId);
    // The lines before and after a passage; a failed read counts as no line.
    std::optional<CodeQuote::Context> previousContext(const CodeQuote &quote) const;
    std::optional<CodeQuote::Context> nextContext(const CodeQuote &quote) const;
    void openInTranscript(const CodeQuote &quote) const;

    const std::optional<AppAlertError> &loadError() const { return m_loadError; }
    void dismissLoadError();

    // Exports.
    bool canExport() const { return !m_assignments.isEmpty(); }
    bool canExportSelected() const;
    QString selectedExportTitle() const;
    QString selectedExportName() const;
    QList<CodedQuoteRow> selectedQuoteRows() const;
    static QList<CodedQuoteRow> auditTrailRows(const QList<Code> &codes, const QList<CodeAssignment> &assignments,
                                               const QList<Segment> &segments, const QList<Recording> &recordings,
                                               const QList<Speaker> &speakers);
    void exportSelectedCodeQuotes();
    void exportAllCodedQuotes();
    bool isExporting() const { return m_isExporting; }
    void setSaveText(SaveText saveText) { m_saveText = std::move(saveText); }
    const std::optional<AppAlertError> &exportError() const { return m_exportError; }
    void dismissExportError();

signals:
    // Rows, selection or the sub-code choice changed: the tree and the quotations are drawn again.
    void dataChanged();
    void quotesChanged();
    void expansionChanged(const QUuid &quoteId);
    void loadErrorChanged();
    void exportErrorChanged();
    void exportingChanged();

private:
    void rebuildQuotes();
    void runExport(std::function<QString()> makeText, const QString &suggestedName);
    std::optional<CodeQuote::Context> contextLine(const std::optional<Segment> &line) const;
    void raiseExportError(const QString &message);

    ProjectSession &m_session;
    OpenSegment m_onOpenSegment;
    SaveText m_saveText;
    QList<Code> m_codes;
    QList<CodeAssignment> m_assignments;
    QList<Segment> m_segments;
    // Each line's place in its recording without the gaps edits leave in orderIndex, so passages join across
    // neighbouring lines only.
    QHash<QUuid, qint64> m_lineNumbers;
    QList<Recording> m_recordings;
    QList<Speaker> m_speakers;
    QHash<QUuid, QString> m_speakerNames;
    // Context lines already read, by quotation id; the next load reads them again.
    mutable QHash<QUuid, std::optional<CodeQuote::Context>> m_previousLines;
    mutable QHash<QUuid, std::optional<CodeQuote::Context>> m_nextLines;
    std::optional<QUuid> m_selectedCodeId;
    bool m_includeSubcodes = true;
    QSet<QUuid> m_expandedQuoteIds;
    QList<CodeQuote> m_shownQuotes;
    std::optional<AppAlertError> m_loadError;
    std::optional<AppAlertError> m_exportError;
    QPointer<Job> m_exportJob;
    bool m_isExporting = false;
};

#pragma once

#include "CodeQuote.h"

#include "app/AppAlertError.h"
#include "app/LatestRead.h"

#include <BrevaneData/ChangeSet.h>
#include <BrevaneExport/CodeTreeRow.h>
#include <BrevaneExport/CodedQuoteRow.h>
#include <BrevaneModel/Code.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

class Job;
class Navigator;
class ProjectChanges;
class ProjectSession;

// Browse by Code without its widgets: a code picked in the codebook tree, its accepted quotations (with those of
// its sub-codes when asked), whole lines in a row joined into passages, each with its source and the lines around
// it, and the two CSV exports. It only reads project data, on the job runner: the codes with how much coding
// each has, then the selected code's quotations alone. It keeps no copy of the project's lines or coding; a change
// the session announces is read again only when it touches the codes or what the quotations show.
class CodeBrowserState : public QObject
{
    Q_OBJECT

public:
    using OpenSegment = std::function<void(const QUuid &recordingId, const QUuid &segmentId)>;
    // Hands a finished export to the researcher; by default FileExport's save panel. Its error callback may be
    // called after the state is gone (the panel outlives the screen): the window then reports it.
    using SaveText = std::function<void(const QString &text, const QString &suggestedName,
                                        const std::function<void(const QString &message)> &onError)>;

    enum class Detail { noCodes = 1, noSelection, noQuotes, quotes };

    // `window` tells of an export that fails once the screen has gone.
    CodeBrowserState(ProjectSession &session, OpenSegment onOpenSegment, Navigator *window = nullptr,
                     QObject *parent = nullptr);
    ~CodeBrowserState() override;

    // Reads the codes again, then the selected code's quotations. Until they arrive the screen shows what it
    // showed; a read that fails raises the load alert and keeps it.
    void loadData();
    // A read is under way.
    bool isLoading() const { return m_codesRead.isRunning() || m_quotesRead.isRunning(); }

    const QList<Code> &codes() const { return m_codes; }
    QList<CodeTreeRow> treeRows() const;

    const std::optional<QUuid> &selectedCodeId() const { return m_selectedCodeId; }
    void setSelectedCodeId(const std::optional<QUuid> &codeId);
    bool includeSubcodes() const { return m_includeSubcodes; }
    void setIncludeSubcodes(bool include);
    bool selectedHasSubcodes() const;
    QSet<QUuid> effectiveCodeIds(const QUuid &codeId) const;

    // The selected code's quotations as shown, each with the lines around it: the latest read for the current
    // choice, or the one before while it is under way.
    const QList<CodeQuote> &shownQuotes() const { return m_shownQuotes; }
    // The shown quotations were read for another choice than the ones before them (another code, or its sub-codes
    // taken in or left out): a list of its own, which starts at its first quotation. Quotations read again for the
    // same choice, after a change, are the same list and keep its place.
    bool quotesStartAnew() const { return m_quotesStartAnew; }
    QString sourceLine(const CodeQuote &quote) const;
    Detail detail() const;
    QString noQuotesMessage() const;

    // Open once the lines around it have been read: until then a quotation the researcher opened shows closed,
    // and opens when they arrive (contextsChanged).
    bool isExpanded(const QUuid &quoteId) const
    {
        return m_expandedQuoteIds.contains(quoteId) && m_quoteIdsWithContext.contains(quoteId);
    }
    void toggleExpanded(const QUuid &quoteId);
    void openInTranscript(const CodeQuote &quote) const;

    const std::optional<AppAlertError> &loadError() const { return m_loadError; }
    void dismissLoadError();

    // Exports; each reads what it writes on the job runner.
    bool canExport() const { return m_assignmentCount > 0; }
    bool canExportSelected() const;
    QString selectedExportTitle() const;
    QString selectedExportName() const;
    void exportSelectedCodeQuotes();
    void exportAllCodedQuotes();
    bool isExporting() const { return m_isExporting; }
    void setSaveText(SaveText saveText) { m_saveText = std::move(saveText); }
    const std::optional<AppAlertError> &exportError() const { return m_exportError; }
    void dismissExportError();

signals:
    // The codes, the selection or the sub-code choice changed: the tree and the detail's header are drawn again.
    void dataChanged();
    // Quotations arrived (or the detail pane has another page to show).
    void quotesChanged();
    // The same quotations now carry the lines around them; open ones may have opened.
    void contextsChanged();
    void expansionChanged(const QUuid &quoteId);
    void loadErrorChanged();
    void exportErrorChanged();
    void exportingChanged();

private:
    struct QuotesRead;

    void readCodes();
    void readQuotes();
    void showQuotes(QuotesRead read);
    void readContexts();
    void showNoQuotes();
    // The shown quotations were read for the selected code and the sub-code choice as they are now.
    bool showsCurrentChoice() const;
    void react(const ProjectChanges &changes);
    bool touchesShownQuotes(const ChangeSet &changes) const;
    void raiseLoadError(const QString &message);
    void runExport(std::function<QString(const BrevaneDatabase &)> makeText, const QString &suggestedName);
    void raiseExportError(const QString &message);

    ProjectSession &m_session;
    OpenSegment m_onOpenSegment;
    QPointer<Navigator> m_window;
    SaveText m_saveText;
    LatestRead m_codesRead;
    LatestRead m_quotesRead;
    LatestRead m_contextsRead;
    QList<Code> m_codes;
    // Every assignment of the project, whatever its status; the exports need one.
    qint64 m_assignmentCount = 0;
    std::optional<QUuid> m_selectedCodeId;
    bool m_includeSubcodes = true;
    QSet<QUuid> m_expandedQuoteIds;
    // What the shown quotations were read for: the codes, whether their source lines name the code, and the
    // recordings they come from, so that a change elsewhere reads nothing.
    QList<CodeQuote> m_shownQuotes;
    // The shown quotations whose lines around have been read.
    QSet<QUuid> m_quoteIdsWithContext;
    QSet<QUuid> m_quotesCodeIds;
    bool m_quotesNameCodes = false;
    QSet<QUuid> m_quotesRecordingIds;
    bool m_quotesStartAnew = true;
    // A change touched the quotations while the codes were being read: read them once the codes are in.
    bool m_quotesStale = false;
    std::optional<AppAlertError> m_loadError;
    std::optional<AppAlertError> m_exportError;
    QPointer<Job> m_exportJob;
    bool m_isExporting = false;
};

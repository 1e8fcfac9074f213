/*
 * Keeps at most one state-driven dialog open by comparing the state's requests with the dialog now
 * shown. present() first closes a sheet whose request is gone, then openFromState() builds the
 * requested one, and the sheet's callbacks and signals clear the request again. The sheets and the
 * suggestion state are held through guarded pointers, since either can be deleted while this
 * object lives. Theme discovery has its own pointer and runs outside that cycle.
 */
#include "EditorSheets.h"

#include "CodeSelectionSheet.h"
#include "EditorCoding.h"
#include "EditorStructure.h"
#include "OllamaSetupSheet.h"
#include "SplitSegmentSheet.h"
#include "SuggestionState.h"
#include "TranscriptEditorState.h"

#include "codebook/ThemeDiscoverySheet.h"

#include <QSettings>

EditorSheets::EditorSheets(TranscriptEditorState &state, QWidget *host)
    : QObject(host)
    , m_state(state)
    , m_host(host)
{ }

void EditorSheets::setSuggestions(SuggestionState *suggestions)
{
    m_suggestions = suggestions;
}

void EditorSheets::environmentChanged()
{
    // The cast gives null for no sheet as well as for another kind, so a probe that ends while a
    // split sheet is open changes nothing.
    if (auto *sheet = qobject_cast<OllamaSetupSheet *>(m_sheet.data()); sheet && m_suggestions)
        sheet->setEnvironment(m_suggestions->aiEnvironment());
}

void EditorSheets::present()
{
    // close() ends in the finished signal, whose handler finds the flag already false and leaves
    // it alone.
    if (auto *setup = qobject_cast<OllamaSetupSheet *>(m_sheet.data()); setup && !m_state.showingAISetup())
        setup->close();
    // accept() is used because reject() would run the handler that clears the request, which is
    // already gone. The visibility test keeps a sheet that has been closed but not yet deleted
    // from being accepted again.
    if (auto *phrase = qobject_cast<CodeSelectionSheet *>(m_sheet.data());
        phrase && phrase->isVisible() && !m_state.codingSelectionSegment())
        phrase->accept();
    openFromState();
}

void EditorSheets::openFromState()
{
    // The pointer turns null by itself once a closed sheet is deleted. The order of the branches
    // below ranks the requests: setup, then split, then coding.
    if (m_sheet)
        return;
    // Without a suggestion state the setup request is passed over, and the other two still get
    // their turn.
    if (m_state.showingAISetup() && m_suggestions) {
        QSettings settings;
        auto *sheet = new OllamaSetupSheet(
            [this] {
                if (m_suggestions)
                    m_suggestions->probeAIEnvironment();
            },
            [this] { m_state.setShowingAISetup(false); }, OllamaSetupSheet::downloadPage(settings), m_host);
        sheet->setEnvironment(m_suggestions->aiEnvironment());
        // Escape or the window's close button dismiss it too.
        connect(sheet, &QDialog::finished, this, [this] {
            if (m_state.showingAISetup())
                m_state.setShowingAISetup(false);
        });
        m_sheet = sheet;
    } else if (const std::optional<Segment> &line = m_state.splittingSegment()) {
        // The callbacks outlive this scope, and performSplit() clears the request before it edits,
        // so they hold their own copy of the line.
        const Segment target = *line;
        auto *sheet = new SplitSegmentSheet(
            target, !m_state.acceptedAssignments(target.id).isEmpty(),
            [this, target](qint64 offset) { m_state.structure().performSplit(target.id, offset); }, m_host);
        // Only a cancel clears the request here; on a confirmed split performSplit() does it.
        connect(sheet, &QDialog::rejected, this, [this] { m_state.setSplittingSegment(std::nullopt); });
        m_sheet = sheet;
    } else if (const std::optional<Segment> &phraseLine = m_state.codingSelectionSegment()) {
        const Segment target = *phraseLine;
        auto *sheet = new CodeSelectionSheet(
            target, m_state.codebook(),
            [this, target](qint64 start, qint64 end, const Code &code) {
                // With the request cleared first, nothing that assignCode() sets off can find it
                // and open the sheet again.
                m_state.setCodingSelectionSegment(std::nullopt);
                m_state.coding().assignCode(code, target.id, start, end);
            },
            m_host);
        connect(sheet, &QDialog::rejected, this, [this] { m_state.setCodingSelectionSegment(std::nullopt); });
        if (m_suggestions) {
            const QUuid id = target.id;
            sheet->setAssistant({ [this, id](const SuggestionExcerpt &excerpt) {
                                     if (m_suggestions)
                                         m_suggestions->requestSuggestion(id, excerpt);
                                 },
                                  [this, id](CodeAssignmentStatus status) {
                                      if (!m_suggestions)
                                          return;
                                      // The decision is recorded first so that stateFor() below
                                      // reflects its outcome: if an entry for the line remains
                                      // after an accept, the sheet stays open.
                                      m_suggestions->recordDecision(id, status);
                                      // An accepted suggestion closes the sheet once it is written; a rejected one
                                      // leaves it open.
                                      if (status == CodeAssignmentStatus::accepted && !m_suggestions->stateFor(id))
                                          m_state.setCodingSelectionSegment(std::nullopt);
                                  } });
            sheet->setSuggestionState(m_suggestions->stateFor(id));
            // The sheet is the connection's context object, so the link ends when the sheet is
            // deleted; the id test drops changes that belong to other lines.
            connect(m_suggestions, &SuggestionState::suggestionChanged, sheet, [this, sheet, id](const QUuid &changed) {
                if (changed == id && m_suggestions)
                    sheet->setSuggestionState(m_suggestions->stateFor(id));
            });
        }
        m_sheet = sheet;
    } else {
        return;
    }
    // Deletion on close is what empties m_sheet; without it the test at the top would keep every
    // later sheet from opening.
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_sheet, &QDialog::finished, this, &EditorSheets::closed);
    // open() returns at once, so the outcome arrives only through the callbacks and signals
    // connected above.
    m_sheet->open();
}

void EditorSheets::openThemeDiscovery()
{
    if (m_themeSheet || !m_suggestions)
        return;
    auto *sheet = new ThemeDiscoverySheet(m_state.session(), m_state.codebook(), m_suggestions->requestModel(),
                                          m_suggestions->serverUrl(), m_host);
    // Every theme added as a code reads the codebook and transcript again, so the legend and banners follow.
    connect(sheet, &ThemeDiscoverySheet::codebookChanged, this, [this] { m_state.load(); });
    connect(sheet, &QDialog::finished, this, &EditorSheets::closed);
    m_themeSheet = sheet;
    sheet->open();
}

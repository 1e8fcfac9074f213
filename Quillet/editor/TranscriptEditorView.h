#pragma once

#include "QuickCodePanel.h"
#include "TranscriptEditorToolbar.h"
#include "TranscriptListView.h"

#include "services/FileExport.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class BrevaneText;
class EditorSheets;
class LineTextEditor;
class Navigator;
class QAbstractButton;
class QAction;
class QLineEdit;
class QPlainTextEdit;
class QToolBar;
class SuggestionState;
class TranscriptEditorState;
class TranscriptCodingLegend;
class TranscriptHintBanners;
class TranscriptLineActions;
class TranscriptSearchBar;

// The transcript editor of one recording: toolbar, keyboard legend, search bar, hint banner and the line list,
// with the line actions, the quick-code palette, the text editor, the sheets and the alerts over it. It draws the
// state and forwards input; the state decides.
class TranscriptEditorView : public QWidget
{
    Q_OBJECT

public:
    TranscriptEditorView(TranscriptEditorState &state, Navigator *window, QWidget *parent = nullptr);
    ~TranscriptEditorView() override;

    TranscriptEditorState &state() const { return m_state; }
    TranscriptListView *list() const { return m_list; }
    QToolBar *toolbar() const;
    QAction *action(const QString &objectName) const;
    QLineEdit *searchField() const;
    QuickCodePanel *quickCodePanel() const { return m_palette; }
    QPlainTextEdit *textEditor() const;
    QWidget *lineActions() const;
    QMessageBox *alertBox() const { return m_alertBox; }
    QDialog *sheet() const;
    // The local model's side of the editor: cards, Suggest on a line or passage, Suggest All, the setup sheet.
    void setSuggestions(SuggestionState *suggestions);
    SuggestionState *suggestions() const;
    // Where the view writes an export without a save panel (tests); empty shows the panel.
    void setExportTargetForTesting(const QString &path) { m_exportTarget = path; }
    // Why the recording cannot be heard although its file is there (no audio output device); none when it can.
    void setPlaybackUnavailableReason(const std::optional<QString> &reason);
    // Play/Pause follows the player: Pause while it plays.
    void setPlaying(bool playing);

signals:
    // Seams for playback, which arrives with the recording's player.
    void playbackToggleRequested();
    void playFromLineRequested(const QUuid &lineId);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeader();
    void connectState();
    void fitTitleWidth();
    void refreshToolbar();
    void refreshPresentation();
    void scheduleSuggestAllRefresh();
    void presentPalette();
    void presentAlerts();
    // Saves what the line's text editor holds as the editor goes (leaving the recording, quitting). A failure is
    // reported by the window when the editor is leaving, since the editor's own alert would go with it.
    bool saveDraft(bool leaving);
    void showContextMenu(const QUuid &lineId, const QPoint &globalPosition);
    void showSpeakerPopover(const QUuid &lineId, const QRect &headerRect);
    void exportTranscript(TranscriptEditorToolbar::ExportFormat format);
    void exportDocxTranscript();
    // Where a failed export write goes: this editor's alert, or the window's once the editor has gone.
    FileExport::ErrorHandler exportErrorHandler();

    TranscriptEditorState &m_state;
    QPointer<Navigator> m_window;
    TranscriptEditorToolbar *m_toolbar = nullptr;
    BrevaneText *m_title = nullptr;
    TranscriptCodingLegend *m_legend = nullptr;
    TranscriptSearchBar *m_searchBar = nullptr;
    TranscriptHintBanners *m_banners = nullptr;
    TranscriptListView *m_list = nullptr;
    QWidget *m_emptyState = nullptr;
    TranscriptLineActions *m_lineActions = nullptr;
    LineTextEditor *m_textEditor = nullptr;
    bool m_suggestAllRefreshPending = false;
    QPointer<SuggestionState> m_suggestions;
    QPointer<QuickCodePanel> m_palette;
    EditorSheets *m_sheets = nullptr;
    QPointer<QMessageBox> m_alertBox;
    QString m_exportTarget;
    std::optional<QString> m_playbackUnavailableReason;
    bool m_leaving = false;
};

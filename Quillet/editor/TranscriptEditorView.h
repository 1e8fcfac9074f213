#pragma once

#include "QuickCodePanel.h"
#include "TranscriptLineDelegate.h"

#include <QDialog>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class BrevaneText;
class QAbstractButton;
class EditorLineModel;
class FlowLayout;
class Navigator;
class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolBar;
class QToolButton;
class SuggestionState;
class TranscriptEditorState;

// The list of transcript lines: it draws through the painting delegate and hands every key, click and hover to
// the editor state, so the rules stay headless.
class TranscriptListView : public QListView
{
    Q_OBJECT

public:
    TranscriptListView(TranscriptEditorState &state, QWidget *parent);

    // The local model's cards are drawn and decided here once the editor has its suggestions.
    void setSuggestions(SuggestionState *suggestions);
    EditorLineModel *lineModel() const { return m_model; }
    TranscriptLineDelegate *lineDelegate() const { return m_delegate; }
    // The rectangle of a line in viewport coordinates; empty when it is not shown.
    QRect lineRect(const QUuid &id) const;
    // A line's card button in viewport coordinates; empty when the line shows no card or is not shown.
    QRect cardButtonRect(const QUuid &id, TranscriptLineDelegate::CardButton button) const;
    void scrollToLine(const QUuid &id, int attempt = 0);
    // Lays out rows whose heights changed now, so floating controls land on their rows.
    void settle() { executeDelayedItemsLayout(); }
    // The help shown over a point of the viewport: a chip's excerpt, the timecode's, the speaker header's.
    QString helpAt(const QPoint &position) const;
    // What the timecodes say: how to play from a line, or why they cannot.
    void setTimecodeHelp(const QString &help) { m_timecodeHelp = help; }

signals:
    void speakerHeaderClicked(const QUuid &lineId, const QRect &headerRect);
    void timecodeClicked(const QUuid &lineId);
    void contextMenuRequestedForLine(const QUuid &lineId, const QPoint &globalPosition);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void relayout();
    // Tab walks into the focus line's card (Accept, then Reject, then on), Return or Space decides, Escape leaves.
    bool handleCardKey(QKeyEvent *event);
    void setCardFocus(const std::optional<QUuid> &lineId,
                      TranscriptLineDelegate::CardButton button = TranscriptLineDelegate::CardButton::accept);
    bool showsCard(const QUuid &lineId) const;

    TranscriptEditorState &m_state;
    EditorLineModel *m_model;
    TranscriptLineDelegate *m_delegate;
    QPointer<SuggestionState> m_suggestions;
    QString m_timecodeHelp;
};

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
    QToolBar *toolbar() const { return m_toolbar; }
    QAction *action(const QString &objectName) const;
    QLineEdit *searchField() const { return m_searchField; }
    QuickCodePanel *quickCodePanel() const { return m_palette; }
    QPlainTextEdit *textEditor() const { return m_textEditor; }
    QWidget *lineActions() const { return m_lineActions; }
    QMessageBox *alertBox() const { return m_alertBox; }
    QDialog *sheet() const { return m_sheet; }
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
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildToolbar();
    void fitTitleWidth();
    void buildLegend();
    void buildSearchBar();
    void buildLineActions();
    void buildTextEditor();
    void refreshToolbar();
    void refreshSpeakerMenu();
    void refreshLegend();
    void refreshPresentation();
    void refreshLineActions();
    void refreshTextEditor();
    void refreshSuggestAll();
    void scheduleSuggestAllRefresh();
    void presentPalette();
    void presentSheets();
    void presentAlerts();
    void presentThemeDiscovery();
    // Saves what the line's text editor holds as the editor goes (leaving the recording, quitting). A failure is
    // reported by the window when the editor is leaving, since the editor's own alert would go with it.
    bool saveDraft(bool leaving);
    void showContextMenu(const QUuid &lineId, const QPoint &globalPosition);
    void showSpeakerPopover(const QUuid &lineId, const QRect &headerRect);
    void exportText(int format);
    void exportDocx();

    TranscriptEditorState &m_state;
    QPointer<Navigator> m_window;
    QToolBar *m_toolbar = nullptr;
    BrevaneText *m_title = nullptr;
    QWidget *m_legend = nullptr;
    FlowLayout *m_legendChips = nullptr;
    QWidget *m_searchBar = nullptr;
    QLineEdit *m_searchField = nullptr;
    QLabel *m_searchStatus = nullptr;
    QToolButton *m_previousMatch = nullptr;
    QToolButton *m_nextMatch = nullptr;
    QWidget *m_noCodesBanner = nullptr;
    QAbstractButton *m_discoverThemes = nullptr;
    QWidget *m_localAiBanner = nullptr;
    TranscriptListView *m_list = nullptr;
    QWidget *m_emptyState = nullptr;
    QWidget *m_lineActions = nullptr;
    QWidget *m_multiActions = nullptr;
    QLabel *m_multiCount = nullptr;
    QList<QWidget *> m_codeControls;
    QAbstractButton *m_suggestLine = nullptr;
    QWidget *m_suggestLineSpinner = nullptr;
    QAbstractButton *m_suggestPassage = nullptr;
    QWidget *m_suggestPassageSpinner = nullptr;
    QAction *m_suggestAllSpinner = nullptr;
    bool m_suggestAllRefreshPending = false;
    QPointer<SuggestionState> m_suggestions;
    QWidget *m_textEditorHost = nullptr;
    QPlainTextEdit *m_textEditor = nullptr;
    QPointer<QuickCodePanel> m_palette;
    QPointer<QDialog> m_sheet;
    QPointer<QDialog> m_themeSheet;
    QPointer<QMessageBox> m_alertBox;
    QMenu *m_speakerMenu = nullptr;
    QString m_exportTarget;
    std::optional<QUuid> m_editorLine;
    // The line whose draft the text editor holds.
    std::optional<QUuid> m_textEditorLine;
    std::optional<QString> m_playbackUnavailableReason;
    bool m_leaving = false;
};

#pragma once

#include <QPointer>
#include <QString>
#include <QToolBar>

#include <optional>

class Navigator;
class QMenu;
class SuggestionState;
class TranscriptEditorState;

// The editor's commands: playback, the shortcut reference, the speaker filter, Find, Quick Code, Undo and Redo,
// Suggest All, Export and the recording's own actions. Its commands' shortcuts work anywhere inside
// `shortcutScope`; enablement and help follow the state on refresh().
class TranscriptEditorToolbar : public QToolBar
{
    Q_OBJECT

public:
    // The text forms of the transcript export, in the order of the Export menu.
    enum class ExportFormat { plainText = 1, subRip, webVtt };

    TranscriptEditorToolbar(TranscriptEditorState &state, Navigator *window, QWidget *shortcutScope);

    QAction *command(const QString &objectName) const;
    void setSuggestions(SuggestionState *suggestions);
    // Why the recording cannot be heard although its file is there; none when it can.
    void setPlaybackUnavailableReason(const std::optional<QString> &reason) { m_playbackUnavailableReason = reason; }
    void setPlaying(bool playing);

    void refresh();
    // Rebuilt when the speakers or the filter change; the other commands follow every selection.
    void refreshSpeakerMenu();
    void refreshSuggestAll();

signals:
    void playbackToggleRequested();
    void findRequested();
    void textExportRequested(TranscriptEditorToolbar::ExportFormat format);
    void docxExportRequested();

private:
    QAction *addCommand(const QString &name, const QString &title, const QString &symbolName);
    QMenu *buildRecordingMenu();
    void toggleSuggestAll();
    // Checks the menu item of the filter in force, the "All Speakers" item when there is none.
    void markSpeakerFilter();

    TranscriptEditorState &m_state;
    QPointer<Navigator> m_window;
    QWidget *m_shortcutScope;
    QPointer<SuggestionState> m_suggestions;
    QMenu *m_speakerMenu = nullptr;
    QAction *m_suggestAllSpinner = nullptr;
    std::optional<QString> m_playbackUnavailableReason;
};

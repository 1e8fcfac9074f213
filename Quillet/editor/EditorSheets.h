#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

class SuggestionState;
class TranscriptEditorState;

// The editor's sheets over `host`: the local-model setup, Split Segment and Code Selection, which the state asks for
// (they hold the keyboard while open), and Discover Themes, which only this view opens. One of the first three is
// open at a time.
class EditorSheets : public QObject
{
    Q_OBJECT

public:
    EditorSheets(TranscriptEditorState &state, QWidget *host);

    QDialog *current() const { return m_sheet; }
    void setSuggestions(SuggestionState *suggestions);
    // Closes a sheet the state no longer asks for and opens the one it asks for.
    void present();
    // The local model's server was probed again: the setup sheet shows what it found.
    void environmentChanged();
    void openThemeDiscovery();

signals:
    // A sheet closed: the keyboard goes back to the transcript.
    void closed();

private:
    void openFromState();

    TranscriptEditorState &m_state;
    QWidget *m_host;
    QPointer<SuggestionState> m_suggestions;
    QPointer<QDialog> m_sheet;
    QPointer<QDialog> m_themeSheet;
};

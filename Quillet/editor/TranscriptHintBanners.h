#pragma once

#include <QObject>
#include <QPointer>

class Navigator;
class QAbstractButton;
class QWidget;
class SuggestionState;
class TranscriptEditorState;

// The hints over the transcript, made on `host` for its layout: "Local AI is off" with Set Up, and "No codes in this
// project yet" with Open Codebook and Discover Themes.
class TranscriptHintBanners : public QObject
{
    Q_OBJECT

public:
    TranscriptHintBanners(TranscriptEditorState &state, Navigator *window, QWidget *host);

    QWidget *localAiBanner() const { return m_localAiBanner; }
    QWidget *noCodesBanner() const { return m_noCodesBanner; }
    void refresh(bool hasLines, const SuggestionState *suggestions);

signals:
    void themeDiscoveryRequested();

private:
    TranscriptEditorState &m_state;
    QPointer<Navigator> m_window;
    QWidget *m_localAiBanner = nullptr;
    QWidget *m_noCodesBanner = nullptr;
    QAbstractButton *m_discoverThemes = nullptr;
};

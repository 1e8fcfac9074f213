/*
 * Builds two message bars over the transcript and decides which of them shows. The constructor
 * makes both through one helper and wires their buttons: one opens the AI setup through the editor
 * state, one moves the window to the codebook, and one leaves as a signal for the owner to act on.
 * refresh() then reads the codebook and the suggestion state and sets visibility and the theme
 * button's enabling; it keeps no copy of either, so it has to be called again when they change.
 */
#include "TranscriptHintBanners.h"

#include "EditorViewSupport.h"
#include "SuggestionState.h"
#include "TranscriptEditorState.h"

#include "app/Navigator.h"
#include "design/BrevaneButton.h"
#include "design/BrevaneColor.h"
#include "design/BrevaneFont.h"
#include "design/BrevaneInlineButtonStyle.h"
#include "design/BrevaneSymbolView.h"
#include "design/BrevaneText.h"

#include <QAbstractButton>
#include <QHBoxLayout>

using EditorViewSupport::BarWidget;
using EditorViewSupport::translated;

namespace {

// A hint over the transcript: its symbol and message in soft ink, then the secondary button (when there is one)
// and the primary one, both inline, on the raised paper.
QWidget *hintBanner(QWidget *parent, const QString &symbolName, const QString &message, const QString &primaryTitle,
                    QAbstractButton **primary, const QString &secondaryTitle = {},
                    QAbstractButton **secondary = nullptr)
{
    auto *banner = new BarWidget(parent);
    auto *layout = new QHBoxLayout(banner);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    auto *icon = new BrevaneSymbolView(symbolName, 14, BrevaneColor::inkSoft(), banner);
    layout->addWidget(icon);
    auto *text = new BrevaneText(message, BrevaneFont::system(12), BrevaneColor::inkSoft(), banner);
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    // The out-pointer, not the title, decides whether a second button is made. It joins the layout
    // before the primary, so the primary stays at the end of the row.
    if (secondary) {
        auto *button = new BrevaneButton(secondaryTitle, BrevaneInlineButtonStyle(BrevaneColor::inkSoft()), banner);
        layout->addWidget(button);
        *secondary = button;
    }
    auto *button = new BrevaneButton(primaryTitle, BrevaneInlineButtonStyle(BrevaneColor::accent()), banner);
    layout->addWidget(button);
    *primary = button;
    return banner;
}

} // namespace

TranscriptHintBanners::TranscriptHintBanners(TranscriptEditorState &state, Navigator *window, QWidget *host)
    : QObject(host)
    , m_state(state)
    , m_window(window)
{
    // hintBanner() fills this before it returns, so the button can be named and connected straight
    // after the call.
    QAbstractButton *setUp = nullptr;
    m_localAiBanner = hintBanner(host, QStringLiteral("sparkles.slash"),
                                 translated("Local AI is off \u2014 code suggestions need Ollama running on this "
                                            "computer. Everything else works without it."),
                                 translated("Set Up Local AI\u2026"), &setUp);
    m_localAiBanner->setObjectName(QStringLiteral("localAiBanner"));
    setUp->setObjectName(QStringLiteral("setUpLocalAI"));
    connect(setUp, &QAbstractButton::clicked, this, [this] { m_state.setShowingAISetup(true); });
    m_localAiBanner->hide();

    QAbstractButton *openCodebook = nullptr;
    m_noCodesBanner
        = hintBanner(host, QStringLiteral("tag.slash"),
                     translated("No codes in this project yet \u2014 add your own in the Codebook, or "
                                "let the local AI suggest a starting set from this transcript."),
                     translated("Open Codebook"), &openCodebook, translated("Discover Themes"), &m_discoverThemes);
    m_noCodesBanner->setObjectName(QStringLiteral("noCodesBanner"));
    m_discoverThemes->setObjectName(QStringLiteral("discoverThemes"));
    // The window is held by a guarded pointer: once it has been destroyed, the click does nothing.
    connect(openCodebook, &QAbstractButton::clicked, this, [this] {
        if (m_window)
            m_window->setSelection(ProjectSidebarItem::codebook());
    });
    connect(m_discoverThemes, &QAbstractButton::clicked, this, &TranscriptHintBanners::themeDiscoveryRequested);
}

void TranscriptHintBanners::refresh(bool hasLines, const SuggestionState *suggestions)
{
    m_noCodesBanner->setVisible(hasLines && m_state.codebook().isEmpty());
    // Waits for the probe to finish, so the banner doesn't claim that AI is off while that is
    // still unknown. A null suggestion state keeps it hidden too.
    m_localAiBanner->setVisible(hasLines && suggestions && suggestions->aiProbeCompleted()
                                && !suggestions->aiEnvironment());
    // Needs a suggestion state, an environment and a preferred model; the first one absent makes
    // this false, and the button is then disabled with a tooltip that says why.
    const bool modelReady
        = suggestions && suggestions->aiEnvironment() && suggestions->aiEnvironment()->preferredSuggestionModel();
    m_discoverThemes->setEnabled(modelReady);
    m_discoverThemes->setToolTip(modelReady ? translated("Let the local AI read this transcript and propose recurring "
                                                         "themes as candidate codes. You review each one.")
                                            : translated("Needs local AI \u2014 see the setup banner above to get "
                                                         "started."));
}

#include "EditorSuggestionHook.h"

#include "LocalAiSetupSheet.h"
#include "SuggestionState.h"
#include "TranscriptEditorState.h"
#include "TranscriptEditorView.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QSettings>
#include <QToolBar>

SuggestionState *attachSuggestions(TranscriptEditorView &view, TranscriptEditorState &state)
{
    auto *suggestions = new SuggestionState(state);
    auto *setup = new QAction(QCoreApplication::translate("TranscriptEditor", "Set Up Local AI\u2026"), &view);
    setup->setObjectName(QStringLiteral("setUpLocalAI"));
    setup->setToolTip(QCoreApplication::translate("TranscriptEditor",
                                                  "Code suggestions need the local Ollama server on this computer."));
    setup->setVisible(false);
    if (view.toolbar())
        view.toolbar()->addAction(setup);

    auto sheet = std::make_shared<QPointer<LocalAiSetupSheet>>();
    QObject::connect(setup, &QAction::triggered, &view, [&view, &state, suggestions, sheet] {
        if (*sheet)
            return;
        QSettings settings;
        auto *dialog = new LocalAiSetupSheet([suggestions] { suggestions->probeAIEnvironment(); },
                                             [&state] { state.setShowingAISetup(false); },
                                             LocalAiSetupSheet::downloadPage(settings), &view);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setEnvironment(suggestions->aiEnvironment());
        QObject::connect(suggestions, &SuggestionState::environmentChanged, dialog,
                         [dialog, suggestions] { dialog->setEnvironment(suggestions->aiEnvironment()); });
        QObject::connect(&state, &TranscriptEditorState::presentationChanged, dialog, [dialog, &state] {
            if (!state.showingAISetup() && dialog->isVisible())
                dialog->close();
        });
        QObject::connect(dialog, &QDialog::finished, &state, [&state] {
            if (state.showingAISetup())
                state.setShowingAISetup(false);
        });
        *sheet = dialog;
        state.setShowingAISetup(true);
        dialog->open();
    });
    QObject::connect(suggestions, &SuggestionState::environmentChanged, setup, [setup, suggestions, &state] {
        setup->setVisible(suggestions->aiProbeCompleted() && !suggestions->aiEnvironment()
                          && !state.segments().isEmpty());
    });
    suggestions->probeAIEnvironment();
    return suggestions;
}

#pragma once

#include "app/AppAlertError.h"

#include <BrevaneAI/OllamaEnvironment.h>
#include <BrevaneModel/Code.h>

#include <QColor>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QUrl>

#include <optional>

class ProjectSession;

// The code form without its widgets: a new code, or an edit of one, with its name, colour, parent and definition,
// the parents it may take, saving through the session, and a definition drafted by the local model on request.
// Nothing reaches the store before save(). A draft still under way when the form goes is aborted and its reply
// dropped, so a late answer never lands anywhere.
class CodeFormState : public QObject
{
    Q_OBJECT

public:
    // `allCodes`: the codebook as the presenter holds it; keep it current with setAllCodes(). For a new code,
    // `initialParentId` preselects its parent (the transcript editor opens the form under a code).
    CodeFormState(ProjectSession &session, const std::optional<Code> &existing, const QList<Code> &allCodes,
                  const QUrl &localModelUrl, const std::optional<QUuid> &initialParentId = std::nullopt,
                  QObject *parent = nullptr);
    ~CodeFormState() override;

    const std::optional<Code> &existing() const { return m_existing; }
    QString title() const;

    const QString &name() const { return m_name; }
    void setName(const QString &name);
    const QColor &color() const { return m_color; }
    void setColor(const QColor &color);
    const QString &definition() const { return m_definition; }
    void setDefinition(const QString &definition);
    const std::optional<QUuid> &parentId() const { return m_parentId; }
    void setParentId(const std::optional<QUuid> &parentId);

    const QList<Code> &allCodes() const { return m_allCodes; }
    void setAllCodes(const QList<Code> &codes);
    // The codes that may become the parent, by name; never the edited code or anything below it.
    QList<Code> eligibleParents() const;
    // False when the chosen parent is not among the eligible ones (a stored parent that has gone); it is kept
    // as it is until the researcher picks another.
    bool isParentListed() const;

    bool canSave() const;
    // Writes the code; true when it was stored (the view then closes). A failure raises saveError().
    bool save();
    const std::optional<AppAlertError> &saveError() const { return m_saveError; }
    void dismissSaveError();

    // The local model.
    void probe();
    void setAiEnvironment(const std::optional<OllamaEnvironment> &environment);
    const std::optional<OllamaEnvironment> &aiEnvironment() const { return m_aiEnvironment; }
    bool canDraft() const;
    QString draftHelp() const;
    bool isDrafting() const { return m_isDrafting; }
    const std::optional<QString> &draftNote() const { return m_draftNote; }
    void draftDefinition();
    // The form is going: aborts whatever is still asking the local server.
    void abandonRequests();

signals:
    void fieldsChanged();
    void parentsChanged();
    void aiChanged();
    void saveErrorChanged();
    // After a successful save, with the code as stored.
    void saved(const Code &code);

private:
    void populateFromExisting();
    void finishDraft(const std::optional<QString> &note, const std::optional<QString> &definition);

    ProjectSession &m_session;
    std::optional<Code> m_existing;
    QList<Code> m_allCodes;
    QUrl m_localModelUrl;
    QString m_name;
    QColor m_color;
    QString m_definition;
    std::optional<QUuid> m_parentId;
    std::optional<AppAlertError> m_saveError;
    std::optional<OllamaEnvironment> m_aiEnvironment;
    bool m_isDrafting = false;
    std::optional<QString> m_draftNote;
    QFuture<std::optional<OllamaEnvironment>> m_probe;
    QFuture<std::optional<QString>> m_draft;
    // Cancelling a request walks on to the future of its continuation, which must therefore outlive the request.
    QFuture<void> m_probeFollowUp;
    QFuture<void> m_draftFollowUp;
};

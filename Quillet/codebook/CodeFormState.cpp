/*
 * Holds the values of one code form, decides what may be saved or drafted, and talks to the
 * session and the local model. The field setters signal only on a real change, which stops a
 * widget and the state from echoing each other. probe() supplies the environment that canDraft()
 * and draftDefinition() read. Model answers come back as continuations in this object's thread and
 * end in the same change signals as typed input. A save that passes canSave() is one synchronous
 * call, ending in either saved or saveErrorChanged.
 */
#include "CodeFormState.h"

#include "CodeColorText.h"
#include "CodeHierarchy.h"
#include "LocalModelAccess.h"

#include "app/ProjectSession.h"
#include "design/BrevaneHexColor.h"

#include <BrevaneAI/OllamaCodeDefinitionDrafter.h>
#include <BrevaneAI/OllamaCodeSuggestionProvider.h>
#include <BrevaneModel/TextService.h>

#include <QDateTime>

CodeFormState::CodeFormState(ProjectSession &session, const std::optional<Code> &existing, const QList<Code> &allCodes,
                             const QUrl &localModelUrl, const std::optional<QUuid> &initialParentId, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_existing(existing)
    , m_allCodes(allCodes)
    , m_localModelUrl(localModelUrl)
    , m_color(CodeColorText::defaultColor())
{
    // An edited code keeps its stored parent; initialParentId counts only for a new one.
    if (m_existing)
        populateFromExisting();
    else
        m_parentId = initialParentId;
}

CodeFormState::~CodeFormState()
{
    abandonRequests();
}

QString CodeFormState::title() const
{
    return m_existing ? tr("Edit Code") : tr("New Code");
}

void CodeFormState::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit fieldsChanged();
    // Drafting needs a name, so whether it is available depends on this field too.
    emit aiChanged();
}

void CodeFormState::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit fieldsChanged();
}

void CodeFormState::setDefinition(const QString &definition)
{
    if (definition == m_definition)
        return;
    m_definition = definition;
    emit fieldsChanged();
}

void CodeFormState::setParentId(const std::optional<QUuid> &parentId)
{
    if (parentId == m_parentId)
        return;
    m_parentId = parentId;
    emit fieldsChanged();
}

void CodeFormState::setAllCodes(const QList<Code> &codes)
{
    m_allCodes = codes;
    emit parentsChanged();
}

QList<Code> CodeFormState::eligibleParents() const
{
    QSet<QUuid> excluded;
    // Descendants are left out because choosing one would close a loop: with B below A, giving A
    // the parent B puts each under the other.
    if (m_existing) {
        excluded = CodeHierarchy::descendantIds(m_existing->id, m_allCodes);
        excluded.insert(m_existing->id);
    }
    QList<Code> eligible;
    for (const Code &code : m_allCodes) {
        if (!excluded.contains(code.id))
            eligible.append(code);
    }
    return CodeHierarchy::sortedByName(eligible);
}

bool CodeFormState::isParentListed() const
{
    if (!m_parentId)
        return true;
    const QList<Code> eligible = eligibleParents();
    return std::any_of(eligible.cbegin(), eligible.cend(), [&](const Code &code) { return code.id == *m_parentId; });
}

bool CodeFormState::canSave() const
{
    return !TextService::isBlank(m_name);
}

bool CodeFormState::save()
{
    if (!canSave())
        return false;
    // Read once, so a new code's created and updated times are equal.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Code code;
    try {
        if (!m_existing) {
            code.id = QUuid::createUuid();
            code.projectId = QUuid::createUuid();
            code.name = TextService::trimmed(m_name);
            code.colorHex = CodeColorText::hex(m_color);
            code.definition = m_definition;
            code.parentId = m_parentId;
            code.createdAt = now;
            code.updatedAt = now;
            m_session.insertCode(code);
        } else {
            // The parent link has its own session call, made only when it changed; an exception
            // from it skips the field update below.
            if (m_parentId != m_existing->parentId)
                m_session.setCodeParent(m_existing->id, m_parentId);
            // Copying first keeps what the form does not edit, such as the id and the creation
            // time.
            code = *m_existing;
            code.name = TextService::trimmed(m_name);
            code.colorHex = CodeColorText::hex(m_color);
            code.definition = m_definition;
            code.parentId = m_parentId;
            code.updatedAt = now;
            m_session.updateCode(code);
        }
    } catch (const std::exception &error) {
        m_saveError = AppAlertError::fromMessage(QString::fromUtf8(error.what()));
        emit saveErrorChanged();
        return false;
    }
    // Sent outside the try block, so an exception from a receiver is not reported as a failed
    // save.
    emit saved(code);
    return true;
}

void CodeFormState::dismissSaveError()
{
    if (!m_saveError)
        return;
    m_saveError.reset();
    emit saveErrorChanged();
}

void CodeFormState::probe()
{
    // A probe still running is cancelled first; otherwise its late answer could overwrite the
    // newer one.
    m_probe.cancel();
    m_probe = OllamaCodeSuggestionProvider::probeEnvironment(m_localModelUrl);
    m_probeFollowUp = m_probe.then(
        this, [this](const std::optional<OllamaEnvironment> &environment) { setAiEnvironment(environment); });
}

void CodeFormState::setAiEnvironment(const std::optional<OllamaEnvironment> &environment)
{
    m_aiEnvironment = environment;
    emit aiChanged();
}

bool CodeFormState::canDraft() const
{
    // A blank name blocks drafting as it blocks saving, since the name is what the draft is made
    // from.
    return LocalModelAccess::isUsable(m_aiEnvironment) && !m_isDrafting && canSave();
}

QString CodeFormState::draftHelp() const
{
    if (!LocalModelAccess::isUsable(m_aiEnvironment))
        return LocalModelAccess::needsLocalAiHelp();
    if (!canSave())
        return tr("Enter a code name first, then the local AI can draft a definition.");
    return tr("Let the local AI draft a definition from the code name. You can edit or replace it.");
}

void CodeFormState::draftDefinition()
{
    const QString codeName = TextService::trimmed(m_name);
    if (codeName.isEmpty() || m_isDrafting)
        return;
    // Set before the request goes out, so the button disables and a second click returns at the
    // guard above.
    m_isDrafting = true;
    m_draftNote.reset();
    emit aiChanged();

    const OllamaCodeDefinitionDrafter drafter(LocalModelAccess::modelFor(m_aiEnvironment), m_localModelUrl);
    // The request itself is kept: cancelling it aborts the exchange, which a continuation's future would not.
    m_draft = drafter.draftDefinition(codeName, {});
    m_draftFollowUp = m_draft.then(this, [this](const std::optional<QString> &drafted) {
        if (drafted) {
            finishDraft(std::nullopt, drafted);
        } else {
            finishDraft(tr("The local AI didn\u2019t return a definition \u2014 try again, or "
                           "write one yourself."),
                        std::nullopt);
        }
    });
    // An exception in the request skips the continuation above and surfaces here, so a failure
    // also ends the drafting state.
    m_draftFollowUp.onFailed(this, [this](const std::exception &error) {
        finishDraft(tr("Couldn\u2019t draft a definition: ") + QString::fromUtf8(error.what()), std::nullopt);
    });
}

void CodeFormState::abandonRequests()
{
    m_probe.cancel();
    m_draft.cancel();
}

void CodeFormState::populateFromExisting()
{
    m_name = m_existing->name;
    m_color = brevaneHexColor(m_existing->colorHex);
    m_definition = m_existing->definition;
    m_parentId = m_existing->parentId;
}

void CodeFormState::finishDraft(const std::optional<QString> &note, const std::optional<QString> &definition)
{
    // Without a definition, the text already in the field stays. With one, it replaces whatever
    // was typed while the draft was under way.
    if (definition)
        m_definition = *definition;
    m_draftNote = note;
    m_isDrafting = false;
    emit aiChanged();
    emit fieldsChanged();
}

#include "EvidencePickerState.h"

#include <BrevaneModel/TextService.h>

EvidencePickerState::EvidencePickerState(std::optional<QList<EvidenceOption>> options, EvidenceSelectionContext context,
                                         AddFunction onAdd, QObject *parent)
    : QObject(parent)
    , m_options(options.value_or(QList<EvidenceOption>()))
    , m_isWaitingForOptions(!options)
    , m_context(std::move(context))
    , m_onAdd(std::move(onAdd))
    , m_caseLens(m_context.defaultCaseLens())
    , m_role(m_context.defaultRole())
{
    refilter();
}

void EvidencePickerState::setOptions(QList<EvidenceOption> options)
{
    if (!m_isWaitingForOptions)
        return;
    m_isWaitingForOptions = false;
    m_options = std::move(options);
    refilter();
    emit filterChanged();
    emit selectionChanged();
}

void EvidencePickerState::setSelectedID(const std::optional<QUuid> &assignmentId)
{
    if (assignmentId == m_selectedID)
        return;
    m_selectedID = assignmentId;
    emit selectionChanged();
}

void EvidencePickerState::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    refilter();
    emit filterChanged();
    emit selectionChanged();
}

void EvidencePickerState::setCaseLens(EvidenceCaseLens lens)
{
    if (lens == m_caseLens)
        return;
    m_caseLens = lens;
    refilter();
    emit filterChanged();
    emit selectionChanged();
}

void EvidencePickerState::setRole(FindingEvidence::Role role)
{
    if (role == m_role)
        return;
    m_role = role;
    emit roleChanged();
}

void EvidencePickerState::setNote(const QString &note)
{
    m_note = note;
}

void EvidencePickerState::refilter()
{
    const QString query = TextService::trimmed(m_searchText);
    QList<int> shown;
    shown.reserve(m_options.size());
    for (int position = 0; position < int(m_options.size()); ++position) {
        const EvidenceOption &option = m_options.at(position);
        if (m_caseLens != EvidenceCaseLens::all) {
            const bool isLinked = m_context.linkedRecordingIDs.contains(option.recordingID);
            if ((m_caseLens == EvidenceCaseLens::newCases && isLinked)
                || (m_caseLens == EvidenceCaseLens::representedCases && !isLinked))
                continue;
        }
        if (!query.isEmpty() && !option.matches(query))
            continue;
        shown.append(position);
    }
    m_shown = std::move(shown);
}

int EvidencePickerState::shownRow(const QUuid &assignmentId) const
{
    for (int row = 0; row < int(m_shown.size()); ++row) {
        if (m_options.at(m_shown.at(row)).assignmentId == assignmentId)
            return row;
    }
    return -1;
}

std::optional<EvidenceOption> EvidencePickerState::selectedOption() const
{
    const int row = m_selectedID ? shownRow(*m_selectedID) : -1;
    return row < 0 ? std::nullopt : std::optional<EvidenceOption>(shownOption(row));
}

QString EvidencePickerState::emptyDescription(EvidenceCaseLens lens)
{
    switch (lens) {
    case EvidenceCaseLens::all:
        return tr("Try a different search term, or create accepted coded excerpts before attaching evidence.");
    case EvidenceCaseLens::newCases:
        return tr("Every available excerpt is already from a represented case. Return to all material or bring "
                  "another interview into the reading.");
    case EvidenceCaseLens::representedCases:
        return tr("No available excerpt comes from a case already represented in this finding.");
    }
    return {};
}

bool EvidencePickerState::attach()
{
    const std::optional<EvidenceOption> option = selectedOption();
    if (!option || m_hasAttached)
        return false;
    m_hasAttached = true;
    if (m_onAdd)
        m_onAdd(*option, m_role, TextService::trimmed(m_note));
    return true;
}

void EvidencePickerState::releaseOptions()
{
    m_options = {};
    m_shown = {};
}

/*
 * Runs theme discovery as a chain of asynchronous steps: startRun reads the transcript texts,
 * askModel passes them to the local model with the known codes, and the answer ends in the
 * reviewing or the failed phase. Each step carries the run number it began with and drops its
 * result if m_run has moved on. Decisions are kept as two sets of candidate ids, and accept also
 * stores a code through the session. Listeners learn of each change by signal and read the new
 * values back.
 */
#include "ThemeDiscoveryState.h"

#include "app/JobRunner.h"
#include "app/ProjectSession.h"

#include <BrevaneAI/OllamaThemeDiscoveryProvider.h>

#include <QDateTime>

#include <algorithm>

ThemeDiscoveryState::ThemeDiscoveryState(ProjectSession &session, const QList<Code> &existingCodes,
                                         const QString &model, const QUrl &localModelUrl, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_existingCodes(existingCodes)
    , m_model(model)
    , m_localModelUrl(localModelUrl)
{
    connect(&m_session, &ProjectSession::changed, this, [this](const ProjectChanges &changes) {
        if (changes.touches(StoreTable::code))
            refreshExistingCodes();
    });
}

ThemeDiscoveryState::~ThemeDiscoveryState()
{
    cancelRun();
}

void ThemeDiscoveryState::dismissSaveError()
{
    if (!m_saveError)
        return;
    m_saveError.reset();
    emit saveErrorChanged();
}

QString ThemeDiscoveryState::closeTitle() const
{
    return m_acceptedIds.isEmpty() ? tr("Close") : tr("Done");
}

QString ThemeDiscoveryState::acceptedCountText() const
{
    return tr("%1 added to codebook").arg(m_acceptedIds.size());
}

const QStringList &ThemeDiscoveryState::palette()
{
    static const QStringList colours {
        QStringLiteral("#4C7CF0"), QStringLiteral("#E0684B"), QStringLiteral("#3FA46A"), QStringLiteral("#B05CC6"),
        QStringLiteral("#D99A2B"), QStringLiteral("#4BA8B8"), QStringLiteral("#C6537E"), QStringLiteral("#7A6FDC"),
        QStringLiteral("#6B8E3B"), QStringLiteral("#A8663C"),
    };
    return colours;
}

// Picks the first palette colour that no known code uses. Once all ten are taken it cycles by the
// number of themes accepted so far: with 3 accepted it gives the colour at index 3, with 12 the
// one at index 2.
QString ThemeDiscoveryState::nextThemeColor() const
{
    QSet<QString> used;
    for (const Code &code : m_existingCodes)
        used.insert(code.colorHex);
    for (const QString &colour : palette()) {
        if (!used.contains(colour))
            return colour;
    }
    return palette().at(m_acceptedIds.size() % palette().size());
}

void ThemeDiscoveryState::startRun()
{
    // Cancelling moves m_run on by one and the next line by one more, so the first run is number 2
    // and the second number 4. Only the difference from earlier numbers matters.
    cancelRun();
    const int run = ++m_run;
    m_phase = Phase::running;
    m_failureMessage.clear();
    emit changed();

    m_readJob = m_session.read(
        this,
        // Lines of several recordings interleave (every first line, then every second line …), so a sample
        // reaches into each interview; equal positions keep the store's order. Only the texts are read.
        [](const BrevaneDatabase &store) { return QStringList(store.fetchLineTextsByPosition()); },
        [this, run](const QStringList &texts) { askModel(texts, run); });
    connect(m_readJob, &Job::failed, this, [this, run](const QString &message) {
        if (run == m_run)
            fail(tr("Couldn't read the project's transcripts: ") + message);
    });
}

void ThemeDiscoveryState::cancelRun()
{
    // The number moves on before anything is cancelled, so a result already on its way is
    // recognised as outdated even if the cancellation comes too late to stop it.
    ++m_run;
    if (m_readJob)
        m_readJob->cancel();
    m_request.cancel();
}

void ThemeDiscoveryState::askModel(const QStringList &texts, int run)
{
    if (run != m_run)
        return;
    // With nothing to sample, the run fails with an explanation and the model is not asked.
    if (texts.isEmpty()) {
        fail(tr("This project has no transcribed recordings yet \u2014 transcribe something first, then discover "
                "themes."));
        return;
    }
    const OllamaThemeDiscoveryProvider provider(m_model, m_localModelUrl);
    m_request = provider.discoverThemes(texts, m_existingCodes, maxThemes);
    m_requestFollowUp = m_request.then(this, [this, run](const QList<ThemeCandidate> &candidates) {
        if (run != m_run)
            return;
        // Replaces the earlier proposals as a whole, while the accepted and discarded ids carry
        // over from run to run.
        m_candidates = candidates;
        m_phase = Phase::reviewing;
        emit changed();
    });
    // Attached to the follow-up and not to the request: an exception from the request passes
    // through the skipped continuation and arrives here.
    m_requestFollowUp.onFailed(this, [this, run](const std::exception &error) {
        if (run == m_run)
            fail(QString::fromUtf8(error.what()));
    });
}

void ThemeDiscoveryState::fail(const QString &message)
{
    m_phase = Phase::failed;
    m_failureMessage = message;
    emit changed();
}

void ThemeDiscoveryState::accept(const ThemeCandidate &candidate)
{
    // Keeps a theme from being stored twice; one that was set aside has to be restored before it
    // can be added.
    if (m_acceptedIds.contains(candidate.id) || m_discardedIds.contains(candidate.id))
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Code code;
    code.id = QUuid::createUuid();
    code.projectId = QUuid::createUuid();
    code.name = candidate.name;
    code.colorHex = nextThemeColor();
    code.definition = candidate.definition;
    code.createdAt = now;
    code.updatedAt = now;
    try {
        m_session.insertCode(code);
    } catch (const std::exception &error) {
        m_saveError = AppAlertError::fromMessage(QString::fromUtf8(error.what()));
        emit saveErrorChanged();
        // Returns before the id counts as accepted, so the candidate stays open and can be tried
        // again.
        return;
    }
    // A read of the codes still under way may have started before this code was stored; the announcement of
    // this insert starts one that sees it.
    m_codesRead.cancel();
    m_acceptedIds.insert(candidate.id);
    // Until that read arrives, and even when it fails, the colour rule counts this code.
    if (std::none_of(m_existingCodes.cbegin(), m_existingCodes.cend(),
                     [&](const Code &other) { return other.id == code.id; }))
        m_existingCodes.append(code);
    emit changed();
    emit codebookChanged();
}

void ThemeDiscoveryState::discard(const QUuid &candidateId)
{
    // An accepted theme is already stored as a code, so it can no longer be set aside.
    if (m_acceptedIds.contains(candidateId))
        return;
    m_discardedIds.insert(candidateId);
    emit changed();
}

void ThemeDiscoveryState::restore(const QUuid &candidateId)
{
    // Silent when the id was not set aside, which spares listeners a needless redraw.
    if (m_discardedIds.remove(candidateId))
        emit changed();
}

void ThemeDiscoveryState::refreshExistingCodes()
{
    // On failure the list stays as it is; accept() adds its own codes to it.
    m_codesRead.start(
        m_session, this, [](const BrevaneDatabase &store) { return store.fetchAllCodes(); },
        [this](const QList<Code> &codes) { m_existingCodes = codes; });
}

#include "DatabaseQueue.h"

#include "ChangeRecorder.h"
#include "ProjectFileSystem.h"

#include <BrevaneModel/CancellationToken.h>

#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

namespace {

// The cancellation of the caller the current thread's reads are for, set by DatabaseQueue::CancellableReads.
thread_local const CancellationToken *readCancellation = nullptr;

} // namespace

DatabaseQueue::DatabaseQueue(const QString &path, SqliteConnection::OpenMode mode)
    : m_connection(path, mode)
{
    m_connection.setStopRequest(&m_stopRead);
}

DatabaseQueue::~DatabaseQueue()
{
    // The recorder's hook must go before the connection closes.
    m_recorder.reset();
    m_connection.setStopRequest(nullptr);
}

void DatabaseQueue::recordChanges()
{
    if (m_isRecording)
        return;
    // As a read transaction: looking up the tables' columns reads the schema, and is counted as a read.
    read([this](SqliteConnection &connection) {
        if (!m_recorder)
            m_recorder = std::make_unique<ChangeRecorder>(connection);
    });
    m_isRecording = true;
}

void DatabaseQueue::setChangeListener(ChangeListener listener, const void *owner)
{
    recordChanges();
    const std::lock_guard lock(m_listenerMutex);
    m_listener = std::move(listener);
    m_listenerOwner = owner;
}

void DatabaseQueue::removeChangeListener(const void *owner)
{
    const std::lock_guard lock(m_listenerMutex);
    if (owner != m_listenerOwner)
        return;
    m_listener = nullptr;
    m_listenerOwner = nullptr;
}

DatabaseQueue::ChangeReport::~ChangeReport()
{
    if (m_committed && m_listener && !m_changes.isEmpty())
        m_listener(m_changes);
}

void DatabaseQueue::ChangeReport::begin()
{
    if (m_queue.m_recorder)
        m_queue.m_recorder->discard();
}

void DatabaseQueue::ChangeReport::take()
{
    if (!m_queue.m_recorder)
        return;
    m_changes = m_queue.m_recorder->take();
    const std::lock_guard lock(m_queue.m_listenerMutex);
    m_listener = m_queue.m_listener;
}

DatabaseQueue::DatabaseQueue(const QString &path, ProjectReadOnlyError readOnly)
    : m_connection(path, SqliteConnection::OpenMode::ReadOnly)
    , m_readOnly(std::move(readOnly))
{
    m_connection.setStopRequest(&m_stopRead);
}

void DatabaseQueue::throwIfReadOnly(const SqliteError &error) const
{
    if (!error.isReadOnlyRefusal())
        return;
    if (m_readOnly)
        throw *m_readOnly;
    // Opened for writing, yet SQLite found it read-only (its file or folder changed meanwhile): the files say why.
    const QString package = QFileInfo(m_connection.path()).absolutePath();
    throw ProjectReadOnlyError(
        package, ProjectFileSystem::standard().writeRefusal(package).value_or(ProjectReadOnlyError::Reason::unknown));
}

void DatabaseQueue::setReadGivesWayFor(std::chrono::milliseconds limit)
{
    const std::lock_guard lock(m_turnMutex);
    m_readGivesWayFor = limit;
}

DatabaseQueue::CancellableReads::CancellableReads(const CancellationToken &cancellation)
    : m_previous(readCancellation)
{
    readCancellation = &cancellation;
}

DatabaseQueue::CancellableReads::~CancellableReads()
{
    readCancellation = m_previous;
}

void DatabaseQueue::enqueue(Turn *turn)
{
    m_waiting.insert(
        std::upper_bound(m_waiting.begin(), m_waiting.end(), turn,
                         [](const Turn *left, const Turn *right) { return left->m_ticket < right->m_ticket; }),
        turn);
}

void DatabaseQueue::handOver(Clock::time_point now)
{
    // While a write of the window's waits, the writes go in the order they asked, that one among them, before any
    // read. Otherwise the first write in the order of asking goes, unless a read that holds its place asked before
    // it; with no write waiting, the first read.
    const bool windowWaits
        = std::any_of(m_waiting.begin(), m_waiting.end(), [](const Turn *turn) { return turn->m_fromWindow; });
    const auto next = std::find_if(m_waiting.begin(), m_waiting.end(), [now, windowWaits](const Turn *turn) {
        return turn->m_kind == Turn::Kind::write || (!windowWaits && turn->holdsItsPlace(now));
    });
    const auto chosen = next != m_waiting.end() ? next : m_waiting.begin();
    if (chosen == m_waiting.end())
        return;
    Turn *turn = *chosen;
    if (turn->m_kind == Turn::Kind::write && !turn->m_fromWindow) {
        // The reads that asked before a worker's write give way by waiting longer.
        for (auto passed = m_waiting.begin(); passed != chosen; ++passed) {
            if (!(*passed)->m_gaveWaySince)
                (*passed)->m_gaveWaySince = now;
        }
    }
    m_waiting.erase(chosen);
    m_holder = turn;
    m_holderGivesWay = turn->m_kind == Turn::Kind::read && !turn->holdsItsPlace(now);
    m_stopRead = false;
    m_turnHandedOver.notify_all();
}

void DatabaseQueue::release(Clock::time_point now)
{
    m_owner.store(std::thread::id());
    m_holder = nullptr;
    m_holderGivesWay = false;
    m_stopRead = false;
    handOver(now);
}

DatabaseQueue::Turn::Turn(DatabaseQueue &queue, Kind kind)
    : m_queue(queue)
    , m_kind(kind)
    , m_fromWindow(kind == Kind::write && std::this_thread::get_id() == s_windowThread.load())
    , m_cancellation(kind == Kind::read ? readCancellation : nullptr)
{
    if (queue.m_owner.load() == std::this_thread::get_id())
        throw std::logic_error("A store operation was called from inside another store operation's transaction.");
    dropIfUnwanted();
    std::unique_lock lock(queue.m_turnMutex);
    m_ticket = queue.m_nextTicket++;
    queue.enqueue(this);
    waitForTheConnection(lock);
}

DatabaseQueue::Turn::~Turn()
{
    const std::lock_guard lock(m_queue.m_turnMutex);
    letGo(Clock::now());
}

bool DatabaseQueue::Turn::wasStopped() const
{
    return m_queue.m_connection.stoppedOnRequest();
}

bool DatabaseQueue::Turn::isUnwanted() const
{
    return m_cancellation && m_cancellation->isCancelled();
}

void DatabaseQueue::Turn::dropIfUnwanted() const
{
    if (isUnwanted())
        throw SqliteError(SQLITE_INTERRUPT, SQLITE_INTERRUPT, QString::fromUtf8(sqlite3_errstr(SQLITE_INTERRUPT)));
}

void DatabaseQueue::Turn::giveWay()
{
    // Run again, it would only keep the turns that wait from the connection for a result nobody takes.
    dropIfUnwanted();
    std::unique_lock lock(m_queue.m_turnMutex);
    const Clock::time_point now = Clock::now();
    // Only a worker's write starts the read's time of giving way: the window's alone never make it keep its place.
    if (!m_gaveWaySince && std::any_of(m_queue.m_waiting.begin(), m_queue.m_waiting.end(), [](const Turn *turn) {
            return turn->m_kind == Kind::write && !turn->m_fromWindow;
        }))
        m_gaveWaySince = now;
    // Behind every turn waiting now, the write that stopped it among them.
    m_ticket = m_queue.m_nextTicket++;
    m_queue.enqueue(this);
    letGo(now);
    waitForTheConnection(lock);
}

bool DatabaseQueue::Turn::holdsItsPlace(Clock::time_point now) const
{
    return m_kind == Kind::read && m_gaveWaySince && now - *m_gaveWaySince >= m_queue.m_readGivesWayFor;
}

void DatabaseQueue::Turn::waitForTheConnection(std::unique_lock<std::mutex> &lock)
{
    if (!m_queue.m_holder)
        m_queue.handOver(Clock::now());
    else if (m_kind == Kind::write && m_queue.m_holder->m_kind == Kind::read
             && (m_fromWindow || m_queue.m_holderGivesWay))
        m_queue.m_stopRead = true;
    m_queue.m_turnHandedOver.wait(lock, [this] { return m_queue.m_holder == this; });
    m_queue.m_owner.store(std::this_thread::get_id());
    m_queue.m_connection.forgetStops();
    // A caller that stops wanting the read frees the connection at the read's next safe point, not at its end.
    if (m_cancellation)
        m_queue.m_connection.setInterruptCheck([cancellation = m_cancellation] { return cancellation->isCancelled(); });
}

void DatabaseQueue::Turn::letGo(Clock::time_point now)
{
    // The check belongs to this read: the next holder's statements must not answer to it.
    if (m_cancellation)
        m_queue.m_connection.setInterruptCheck({});
    m_queue.release(now);
}

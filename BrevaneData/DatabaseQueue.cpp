#include "DatabaseQueue.h"

#include "ChangeRecorder.h"
#include "ProjectFileSystem.h"

#include <QFileInfo>

DatabaseQueue::DatabaseQueue(const QString &path, SqliteConnection::OpenMode mode)
    : m_connection(path, mode)
{ }

DatabaseQueue::~DatabaseQueue()
{
    // The recorder's hook must go before the connection closes.
    m_recorder.reset();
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
{ }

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

DatabaseQueue::Guard::Guard(DatabaseQueue &queue)
    : m_queue(queue)
{
    if (queue.m_owner.load() == std::this_thread::get_id())
        throw std::logic_error("A store operation was called from inside another store operation's transaction.");
    queue.m_mutex.lock();
    queue.m_owner.store(std::this_thread::get_id());
}

DatabaseQueue::Guard::~Guard()
{
    m_queue.m_owner.store(std::thread::id());
    m_queue.m_mutex.unlock();
}

#include "DatabaseQueue.h"

#include "ProjectFileSystem.h"

#include <QFileInfo>

DatabaseQueue::DatabaseQueue(const QString &path, SqliteConnection::OpenMode mode)
    : m_connection(path, mode)
{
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

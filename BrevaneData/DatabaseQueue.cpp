#include "DatabaseQueue.h"

DatabaseQueue::DatabaseQueue(const QString &path, SqliteConnection::OpenMode mode)
    : m_connection(path, mode)
{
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

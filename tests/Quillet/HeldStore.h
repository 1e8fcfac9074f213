#pragma once

#include <BrevaneData/DatabaseQueue.h>
#include <BrevaneData/SqliteConnection.h>

#include <chrono>
#include <semaphore>
#include <thread>

namespace QuilletTest {

// Holds the project's store from a thread of its own, as a long write would: every read a screen starts waits until
// release() (or until the holder goes), so what the screen shows while it reads can be checked at leisure. The hold
// is bounded, so that a screen reading on the window's thread fails the checks instead of hanging the test.
class HeldStore
{
public:
    explicit HeldStore(DatabaseQueue &queue)
        : m_holder([this, &queue] {
            queue.write([this](SqliteConnection &) {
                m_held.release();
                m_released.try_acquire_for(std::chrono::seconds(10));
            });
        })
    {
        m_held.acquire();
    }
    ~HeldStore() { release(); }
    HeldStore(const HeldStore &) = delete;
    HeldStore &operator=(const HeldStore &) = delete;

    void release()
    {
        if (!m_holder.joinable())
            return;
        m_released.release();
        m_holder.join();
    }

private:
    std::binary_semaphore m_held { 0 };
    std::binary_semaphore m_released { 0 };
    std::thread m_holder;
};

} // namespace QuilletTest

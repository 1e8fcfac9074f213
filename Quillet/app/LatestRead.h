#pragma once

#include "JobRunner.h"
#include "ProjectSession.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

// The one read a screen keeps in flight for one purpose (its rows, the selected item's detail …): starting
// another cancels the one before, so an older result never lands after a newer one, and the screen can tell
// whether it is still waiting.
class LatestRead
{
public:
    using OnFailure = std::function<void(const QString &message)>;

    // Runs `read(const BrevaneDatabase &)` on the job runner and hands its result to `deliver` on `owner`'s
    // thread; a read that throws calls `onFailure` with the error's sentence instead.
    template<typename Read, typename Deliver>
    void start(ProjectSession &session, QObject *owner, Read read, Deliver deliver, OnFailure onFailure = {})
    {
        cancel();
        m_job = session.read(owner, std::move(read), std::move(deliver));
        if (onFailure)
            QObject::connect(m_job, &Job::failed, owner, std::move(onFailure));
    }

    bool isRunning() const { return m_job && m_job->isRunning(); }

    void cancel()
    {
        if (m_job)
            m_job->cancel();
        m_job = nullptr;
    }

private:
    QPointer<Job> m_job;
};

#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

// Keeps the computer from falling asleep while it lasts (the display may still sleep), by holding a
// "sleep:idle" inhibitor lock of the login manager. Where there is no login manager on the system bus it does
// nothing: a transcription then runs as long as the computer stays awake on its own.
class SleepInhibitor : public QObject
{
    Q_OBJECT

public:
    // Asks for the lock at once; the answer arrives later on this thread, and the call never blocks.
    explicit SleepInhibitor(const QString &reason, QObject *parent = nullptr);
    ~SleepInhibitor() override;

    // Lets the computer sleep again; a lock that arrives afterwards is let go at once.
    void release();

private:
    QDBusUnixFileDescriptor m_lock;
    bool m_isReleased = false;
};

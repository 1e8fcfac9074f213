#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// One running Quillet per user: a second launch hands its package paths to the first and exits. The first says
// that it took them; one that is quitting takes nothing, and the second launch then opens them itself.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &serverName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The name the running instance listens on for this user.
    static QString defaultServerName();
    // True when a running instance took the paths (made absolute first) and said so; this process should then
    // exit. Blocks for a moment: the running instance answers from its event loop.
    bool forwardToRunningInstance(const QStringList &paths) const;
    // The paths of a launch's arguments as this process means them: relative ones against its own working
    // folder (a running instance has another), file URLs as local paths.
    static QStringList absolutePaths(const QStringList &arguments);
    // Starts listening for later launches; false when the name cannot be taken.
    bool listen();
    // The application is quitting: later launches find nobody listening and open their packages themselves, and a
    // hand-over already under way is refused rather than taken and dropped.
    void stopListening();
    // The quit was called off: listens again, unless a launch made meanwhile has taken the name (it then serves
    // the launches after it, and this instance keeps to itself). False when it does not listen.
    bool resumeListening();

signals:
    void pathsReceived(const QStringList &paths);

private:
    void readConnection();

    QString m_serverName;
    QLocalServer *m_server = nullptr;
};

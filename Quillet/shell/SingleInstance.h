#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

// One running Quillet per user: a second launch hands its package paths to the first and exits. The first says
// that it took them; when it does not (it is quitting), the second launch opens them itself.
//
// The name is held by one instance at a time. A launch that runs beside the one holding it (it opened its package
// itself while that one was quitting) waits for the name to be free and takes it then, so that the launches after
// it are handed to a window that still runs.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // Decides whether this instance takes a hand-over, and handles it when it does.
    using Taker = std::function<bool(const QStringList &paths)>;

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
    // Takes the name and listens for later launches; while another running instance holds the name, waits for it to
    // be let go and takes it then. True when it listens now.
    bool listen();
    bool isListening() const;
    // Every hand-over is put to `taker` (by default every one is taken).
    void setTaker(Taker taker) { m_taker = std::move(taker); }
    // The application is going: later launches find nobody listening and open their packages themselves, and one
    // waiting for the name takes it at once. Nothing more is taken or waited for.
    void stopListening();

signals:
    // A hand-over was taken.
    void pathsReceived(const QStringList &paths);
    // This instance took the name after waiting for it.
    void listening();

private:
    void readConnection();
    // Takes the name when nobody answers on it; else stays connected to the one that holds it, to learn when it goes.
    bool takeOrWatch();

    QString m_serverName;
    QLocalServer *m_server = nullptr;
    // Connected to the instance holding the name while this one waits for it.
    QLocalSocket *m_watch = nullptr;
    Taker m_taker;
    bool m_stopped = false;
};

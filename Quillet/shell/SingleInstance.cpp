#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUrl>

namespace {
constexpr int handOverTimeoutMilliseconds = 1000;
// How long a second launch waits for the running instance to say it took the paths: long enough for a window
// that is busy for a moment, short enough that a launch handed to an instance that stopped answering still opens.
constexpr int acknowledgementTimeoutMilliseconds = 3000;
constexpr char taken = 'T';
} // namespace

SingleInstance::SingleInstance(const QString &serverName, QObject *parent)
    : QObject(parent)
    , m_serverName(serverName)
{ }

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    // Per user: the home folder identifies the account without reading the environment.
    const QByteArray user
        = QCryptographicHash::hash(QDir::homePath().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("Brevane.Quillet.") + QString::fromLatin1(user);
}

QStringList SingleInstance::absolutePaths(const QStringList &arguments)
{
    QStringList paths;
    paths.reserve(arguments.size());
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        paths.append(QFileInfo(path).absoluteFilePath());
    }
    return paths;
}

bool SingleInstance::forwardToRunningInstance(const QStringList &arguments) const
{
    const QStringList paths = absolutePaths(arguments);
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(handOverTimeoutMilliseconds))
        return false;
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << paths;
    socket.write(message);
    socket.waitForBytesWritten(handOverTimeoutMilliseconds);
    // Connected is not taken: a quitting instance accepts connections it will never read. Only its answer counts.
    bool wasTaken = false;
    while (!wasTaken && (socket.bytesAvailable() > 0 || socket.waitForReadyRead(acknowledgementTimeoutMilliseconds))) {
        char answer = 0;
        wasTaken = socket.getChar(&answer) && answer == taken;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(handOverTimeoutMilliseconds);
    return wasTaken;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        // A name left behind by a crashed instance: nobody answered on it, so it can be taken over.
        QLocalServer::removeServer(m_serverName);
        if (!m_server->listen(m_serverName))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
    return true;
}

void SingleInstance::stopListening()
{
    if (m_server)
        m_server->close();
}

bool SingleInstance::resumeListening()
{
    if (!m_server)
        return false;
    if (m_server->isListening())
        return true;
    // A launch that opened its package itself while this one was quitting may have taken the name: it answers on it.
    // (Listening would take the name over from it without a word.)
    QLocalSocket probe;
    probe.connectToServer(m_serverName);
    if (probe.waitForConnected(handOverTimeoutMilliseconds)) {
        probe.abort();
        return false;
    }
    QLocalServer::removeServer(m_serverName);
    return m_server->listen(m_serverName);
}

void SingleInstance::readConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        const auto deliver = [this, socket, buffer] {
            buffer->append(socket->readAll());
            QDataStream stream(*buffer);
            QStringList paths;
            stream.startTransaction();
            stream >> paths;
            if (!stream.commitTransaction())
                return;
            buffer->clear();
            if (!m_server->isListening()) {
                // Quitting: the launch that sent them opens them itself.
                socket->abort();
                return;
            }
            socket->putChar(taken);
            socket->flush();
            emit pathsReceived(paths);
        };
        connect(socket, &QLocalSocket::readyRead, this, deliver);
        if (socket->bytesAvailable() > 0)
            deliver();
    }
}

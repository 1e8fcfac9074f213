#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUrl>

#include <memory>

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
    m_stopped = false;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readConnection);
    }
    return isListening() || takeOrWatch();
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::takeOrWatch()
{
    if (m_stopped)
        return false;
    // Listening would take the name over from an instance that holds it, without a word: it is asked first. One
    // answering on it holds it, and this one stays connected to it, to take the name once that connection ends (that
    // instance let the name go, or ended). Nobody answering means the name is free, or was left behind by an instance
    // that crashed.
    auto watch = std::make_unique<QLocalSocket>();
    watch->connectToServer(m_serverName);
    if (!watch->waitForConnected(handOverTimeoutMilliseconds)) {
        QLocalServer::removeServer(m_serverName);
        return m_server->listen(m_serverName);
    }
    m_watch = watch.release();
    m_watch->setParent(this);
    connect(m_watch, &QLocalSocket::disconnected, this, [this, watch = m_watch] {
        watch->deleteLater();
        if (m_watch != watch)
            return;
        m_watch = nullptr;
        if (takeOrWatch())
            emit listening();
    });
    return false;
}

void SingleInstance::stopListening()
{
    m_stopped = true;
    if (QLocalSocket *watch = std::exchange(m_watch, nullptr)) {
        watch->abort();
        watch->deleteLater();
    }
    if (!m_server)
        return;
    m_server->close();
    // Launches waiting for the name learn at once that it is free, and a hand-over under way is refused rather
    // than taken and dropped.
    const QList<QLocalSocket *> connections = m_server->findChildren<QLocalSocket *>();
    for (QLocalSocket *connection : connections)
        connection->abort();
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
            // Refused (the application is quitting): the launch that sent them opens them itself.
            if (!m_server->isListening() || (m_taker && !m_taker(paths))) {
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

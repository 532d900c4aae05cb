#include "launcher/custom_code/desktop/single_instance.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {

constexpr int kAskTimeoutMs = 2000;

// One name per data folder, so each user (and each test) has its own.
QString serverName(const QString &folder)
{
    const QByteArray hash = QCryptographicHash::hash(QDir::cleanPath(folder).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("holvane-launcher-") + QString::fromLatin1(hash.toHex().left(16));
}

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent) : QObject(parent), m_folder(dataFolder)
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    if (!QDir().mkpath(m_folder)) {
        qWarning().noquote() << "Cannot create the data folder " + m_folder + "; a second launcher would go unnoticed";
        return true;
    }
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(QStringLiteral("launcher.lock")));
    // Only a lock whose process is gone is stale, however long the launcher runs.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return true;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        qWarning().noquote() << "Cannot take the lock in " + m_folder + "; a second launcher would go unnoticed";
        return true;
    }
    askRunningInstance();
    return false;
}

void SingleInstance::listen()
{
    const QString name = serverName(m_folder);
    QLocalServer::removeServer(name);  // left by a launcher that crashed; the lock says it is gone
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            // What the other start says does not matter; that it came does.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            Q_EMIT activationRequested();
        }
    });
    if (!m_server->listen(name))
        qWarning().noquote() << "A later start cannot reach this launcher: " + m_server->errorString();
}

void SingleInstance::askRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(serverName(m_folder));
    if (!socket.waitForConnected(kAskTimeoutMs))
        return;
    socket.write("show\n");
    socket.waitForBytesWritten(kAskTimeoutMs);
    socket.disconnectFromServer();
}

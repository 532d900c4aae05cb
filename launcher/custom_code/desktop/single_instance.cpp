#include "launcher/custom_code/desktop/single_instance.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr int kAskTimeoutMs = 2000;
// A Unix socket path has room for 107 bytes.
constexpr qsizetype kMaxSocketPathBytes = 100;

// One name per data folder, so each user (and each test) has its own. Where
// the session has a runtime folder (memory, the user's alone) the socket lives
// there; elsewhere (Windows) the name is a pipe, which needs no disk either.
QString serverName(const QString &folder)
{
    const QByteArray hash = QCryptographicHash::hash(QDir::cleanPath(folder).toUtf8(), QCryptographicHash::Sha256);
    const QString name = QStringLiteral("holvane-launcher-") + QString::fromLatin1(hash.toHex().left(16));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo(runtime).isDir())
        return name;
    const QString path = QDir(runtime).filePath(name);
    return QFile::encodeName(path).size() <= kMaxSocketPathBytes ? path : name;
}

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_name(serverName(dataFolder))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    if (askRunningInstance())
        return false;
    if (listen())
        return true;
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // Taken: either a launcher started just now, or one that crashed left
        // its socket behind, which nobody answers on.
        if (askRunningInstance()) {
            delete m_server;
            m_server = nullptr;
            return false;
        }
        QLocalServer::removeServer(m_name);
        if (listen())
            return true;
    }
    qWarning().noquote() << "A later start cannot reach this launcher: " + m_server->errorString()
                                + "; a second launcher would go unnoticed";
    return true;
}

bool SingleInstance::listen()
{
    delete m_server;
    // No access option: with one Qt binds beside the name and renames onto
    // it, which would take a running launcher's socket instead of failing.
    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            // What the other start says does not matter; that it came does.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            Q_EMIT activationRequested();
        }
    });
    return m_server->listen(m_name);
}

bool SingleInstance::askRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kAskTimeoutMs))
        return false;
    socket.write("show\n");
    socket.waitForBytesWritten(kAskTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

#include "launcher/custom_code/desktop/single_instance.h"

#include "launcher/custom_code/platform/local_peer.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr int kAskTimeoutMs = 2000;

// One name per data folder, so each user (and each test) has its own. On
// Linux it is an abstract socket name and on Windows a pipe: neither needs a
// folder or a byte of disk, so no runtime folder or a full disk leaves the
// guard on, and a crash leaves nothing behind.
QString serverName(const QString &folder)
{
    const QByteArray hash = QCryptographicHash::hash(QDir::cleanPath(folder).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("holvane-launcher-") + QString::fromLatin1(hash.toHex().left(16));
}

// Where earlier versions listened: a launcher of one of them may still run.
QString earlierSocketPath(const QString &name)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QFileInfo(runtime).isDir())
        return {};
    return QDir(runtime).filePath(name);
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
        // Taken: by a launcher started just now, or by another user.
        if (askRunningInstance()) {
            delete m_server;
            m_server = nullptr;
            return false;
        }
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
    m_server = new QLocalServer(this);
    // Ignored on Windows, which keeps its named pipe.
    m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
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
    const auto ask = [](const QString &name, bool abstract) {
        QLocalSocket socket;
        if (abstract)
            socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket.connectToServer(name);
        if (!socket.waitForConnected(kAskTimeoutMs))
            return false;
        // Another user may hold the name; that is no launcher of ours.
        if (!isPeerOfThisUser(socket.socketDescriptor())) {
            qWarning().noquote() << "The one-launcher guard's name " + name + " is held by another user";
            return false;
        }
        socket.write("show\n");
        socket.waitForBytesWritten(kAskTimeoutMs);
        socket.disconnectFromServer();
        return true;
    };
    if (ask(m_name, true))
        return true;
    const QString earlier = earlierSocketPath(m_name);
    return !earlier.isEmpty() && QFileInfo::exists(earlier) && ask(earlier, false);
}

#include "launcher/custom_code/desktop/single_instance.h"

#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/platform/local_peer.h"
#include "qv_commons/file_ownership.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr int kAskTimeoutMs = 2000;
constexpr qint64 kStrangerLogIntervalMs = 60000;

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

// Whatever is at the path and answers as no launcher of ours goes: a
// socket a crashed launcher left, or what another user put there while the
// folder was open to her. A link goes, never what it points to; a folder of
// hers may hold what this user cannot remove, so it is moved aside whole.
void clearFallbackPath(const QString &path)
{
    const QFileInfo entry(path);
    if (entry.isSymLink() || !entry.isDir())
        QFile::remove(path);
    else if (!QDir().rmdir(path))
        moveAside(path, QStringLiteral("another-user"));
}

} // namespace

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_dataFolder(QDir::cleanPath(dataFolder)), m_name(serverName(dataFolder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::fallbackPath() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral(".launcher-guard"));
}

bool SingleInstance::acquire()
{
    if (askRunningInstance())
        return false;
    if (listen())
        return true;
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // Taken: by a launcher started just now (between its bind and its
        // listen), or by another user. A full queue is no such moment.
        if (!m_nameStalled && askRunningInstance()) {
            delete m_server;
            m_server = nullptr;
            return false;
        }
        if (listen())
            return true;
    }
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // A name this user can neither bind nor reach is not this user's,
        // whatever its holder does with it: binds it only, never accepts,
        // lets its queue fill.
        delete m_server;
        m_server = nullptr;
        return listenInDataFolder();
    }
    qWarning().noquote() << "A later start cannot reach this launcher: " + m_server->errorString()
                                + "; a second launcher would go unnoticed";
    return true;
}

QLocalServer *SingleInstance::makeServer(bool abstract)
{
    auto *server = new QLocalServer(this);
    // Ignored on Windows, which keeps its named pipe.
    server->setSocketOptions(abstract ? QLocalServer::AbstractNamespaceOption : QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            // What the other start says does not matter; that it came, and
            // as this user, does.
            const bool ours = isPeerOfThisUser(socket->socketDescriptor());
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            if (ours)
                Q_EMIT activationRequested();
            else
                ignoreStranger();
        }
    });
    return server;
}

bool SingleInstance::listen()
{
    delete m_server;
    m_server = makeServer(true);
    return m_server->listen(m_name);
}

bool SingleInstance::listenInDataFolder()
{
    const QString path = fallbackPath();
    // Only a folder of this user's alone keeps other users' sockets out of
    // it; one of another user's is moved aside, as start-up would do next.
    const FolderClaim folder = claimOwnFolder(m_dataFolder, true);
    m_notice = folder.notice.isEmpty() ? QString() : folder.notice + QStringLiteral(". ");
    m_notice += QStringLiteral("The one-launcher guard's name %1 is held by another user or does not answer").arg(m_name);
    if (!folder.ours || !makeOwnerOnlyFolder(m_dataFolder)) {
        m_notice += QStringLiteral(", and %1 is not this user's alone: a second launcher would go unnoticed")
                        .arg(QDir::toNativeSeparators(m_dataFolder));
        qWarning().noquote() << m_notice;
        return true;
    }
    m_fallback = makeServer(false);
    bool listening = m_fallback->listen(path);
    if (!listening) {
        // A launcher of this user that started just now, what a crashed one
        // left, or what another user put there while the folder was open.
        if (ask(path, false)) {
            delete m_fallback;
            m_fallback = nullptr;
            m_notice.clear();
            return false;
        }
        clearFallbackPath(path);
        listening = m_fallback->listen(path);
    }
    if (listening)
        m_notice += QStringLiteral("; this launcher listens at %1 instead").arg(QDir::toNativeSeparators(path));
    else
        m_notice += QStringLiteral(", and %1 cannot be listened at (%2): a second launcher would go unnoticed")
                        .arg(QDir::toNativeSeparators(path), m_fallback->errorString());
    qWarning().noquote() << m_notice;
    return true;
}

void SingleInstance::ignoreStranger()
{
    // A flood of them would flood the day log: one line a minute at most.
    ++m_strangers;
    ++m_ignored;
    if (m_strangerLog.isValid() && m_strangerLog.elapsed() < kStrangerLogIntervalMs)
        return;
    logMessage(QStringLiteral("The one-launcher guard ignored %1 connection(s) of another user").arg(m_strangers));
    m_strangers = 0;
    m_strangerLog.start();
}

bool SingleInstance::ask(const QString &name, bool abstract)
{
    QLocalSocket socket;
    if (abstract)
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
    if (!socket.waitForConnected(kAskTimeoutMs)) {
        // Still connecting when the time is up: bound, and its queue full.
        m_nameStalled = m_nameStalled || (abstract && socket.state() == QLocalSocket::ConnectingState);
        return false;
    }
    // Another user may hold the name; that is no launcher of ours.
    if (!isPeerOfThisUser(socket.socketDescriptor())) {
        qWarning().noquote() << "The one-launcher guard's name " + name + " is held by another user";
        return false;
    }
    socket.write("show\n");
    socket.waitForBytesWritten(kAskTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::askRunningInstance()
{
    // Where this user's launcher listens while the name is not this user's;
    // first, as a name whose queue is full answers only when the time is up.
    if (QFileInfo::exists(fallbackPath()) && ask(fallbackPath(), false))
        return true;
    if (ask(m_name, true))
        return true;
    const QString earlier = earlierSocketPath(m_name);
    return !earlier.isEmpty() && QFileInfo::exists(earlier) && ask(earlier, false);
}

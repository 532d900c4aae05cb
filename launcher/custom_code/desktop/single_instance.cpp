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
#include <QTimer>

#include <memory>

namespace {

constexpr int kAskTimeoutMs = 2000;
// A request is one line, "show" or "show <route name>": far shorter than this.
constexpr qint64 kMaxRequestBytes = 256;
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

bool SingleInstance::acquire(const QString &route)
{
    m_request = route.isEmpty() ? QByteArray("show\n") : "show " + route.toUtf8() + '\n';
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
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Another user's is not even read.
            if (isPeerOfThisUser(socket->socketDescriptor())) {
                readRequest(socket);
            } else {
                socket->disconnectFromServer();
                ignoreStranger();
            }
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

void SingleInstance::readRequest(QLocalSocket *socket)
{
    // That a start of this user came shows the window, whatever it says, as
    // it always has; what it says is still outside text: one short line, read
    // within the ask's time, and only a page of setRoutes' is taken.
    socket->setReadBufferSize(kMaxRequestBytes + 1);
    auto answered = std::make_shared<bool>(false);
    auto answer = [this, socket, answered](bool last) {
        const bool whole = socket->canReadLine();
        const bool tooLong = socket->bytesAvailable() > kMaxRequestBytes;
        if (*answered || !(whole || tooLong || last))
            return;
        *answered = true;
        const QByteArray request = whole && !tooLong ? socket->readLine(kMaxRequestBytes + 1) : socket->read(kMaxRequestBytes);
        const QString route = routeAsked(request, whole && !tooLong);
        socket->disconnectFromServer();
        Q_EMIT activationRequested(route);
    };
    connect(socket, &QLocalSocket::readyRead, socket, [answer] { answer(false); });
    connect(socket, &QLocalSocket::disconnected, socket, [answer] { answer(true); });
    QTimer::singleShot(requestTime, socket, [answer] { answer(true); });
    answer(false);
}

QString SingleInstance::routeAsked(const QByteArray &request, bool whole) const
{
    if (request.isEmpty() || request == "show\n")
        return {};
    if (whole && request.startsWith("show ")) {
        const QString route = QString::fromUtf8(request.mid(5).chopped(1));
        if (m_routes.contains(route))
            return route;
    }
    // The day log makes it printable; it is short already.
    QByteArray shown = request.left(64);
    if (shown.endsWith('\n'))
        shown.chop(1);
    logMessage(QStringLiteral("A later start asked for a page this launcher does not know; ignored: \"%1\"%2")
                   .arg(QString::fromUtf8(shown), request.size() > 64 ? QStringLiteral("...") : QString()));
    return {};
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
    socket.write(m_request.isEmpty() ? QByteArray("show\n") : m_request);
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

#include "launcher/custom_code/device_agent_server/upgrade_handshakes.h"

#include "launcher/custom_code/device_agent_server/client_frame_check.h"
#include "launcher/custom_code/device_agent_server/connection_end_lines.h"
#include "launcher/custom_code/device_agent_server/upgrade_request_check.h"

#include <QMetaObject>
#include <QPointer>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QTimer>

namespace {

// An HTTP request head larger than this is no agent's handshake.
constexpr qsizetype kMaxRequestHeadBytes = 8 * 1024;

// Set on a handshake we end ourselves, so its end writes no second line.
constexpr const char *kEndedProperty = "agentEnded";

} // namespace

UpgradeHandshakes::UpgradeHandshakes(ConnectionAdmission &admission, ConnectionEndLines &endLines,
                                     const QByteArray &path, std::function<void(QTcpSocket *)> handOn,
                                     QObject *parent)
    : QObject(parent)
    , m_admission(admission)
    , m_endLines(endLines)
    , m_path(path)
    , m_handOn(std::move(handOn))
{
}

void UpgradeHandshakes::accept(QTcpSocket *socket)
{
    const QString address = socket->peerAddress().toString();
    QString refusal;
    if (!m_admission.makeRoomForConnection(address, &refusal)) {
        m_endLines.writeEnd(peerId(socket), false, QStringLiteral("refused: ") + refusal);
        socket->setProperty(kEndedProperty, true);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        holdThenCut(socket);
        return;
    }
    m_admission.addHandshake(socket, address);
    auto *deadline = new QTimer(socket);
    deadline->setObjectName(QStringLiteral("handshakeDeadline"));
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, socket] {
        closeHandshake(socket, QStringLiteral("no upgrade within %1 ms").arg(m_timeoutMs));
    });
    deadline->start(m_timeoutMs);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHttpRequest(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { handshakeEnded(socket); });
    if (socket->bytesAvailable() > 0)
        readHttpRequest(socket);
}

QString UpgradeHandshakes::peerId(const QTcpSocket *socket)
{
    return socket->peerAddress().toString() + u':' + QString::number(socket->peerPort());
}

void UpgradeHandshakes::closeHandshake(QTcpSocket *socket, const QString &reason)
{
    if (socket->property(kEndedProperty).toBool())
        return;
    socket->setProperty(kEndedProperty, true);
    m_endLines.writeEnd(peerId(socket), false, QStringLiteral("closed by the server before its upgrade: ") + reason);
    socket->abort();
}

void UpgradeHandshakes::cutAfterHold(QTcpSocket *socket, const QString &reason)
{
    if (socket->property(kEndedProperty).toBool())
        return;
    socket->setProperty(kEndedProperty, true);
    m_endLines.writeEnd(peerId(socket), false, QStringLiteral("closed by the server before its upgrade: ") + reason);
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    holdThenCut(socket);
}

// Unread meanwhile: the kernel's buffer holds what the peer sends.
void UpgradeHandshakes::holdThenCut(QTcpSocket *socket)
{
    if (!m_admission.holdUntilCut(socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setReadBufferSize(1);
    QTimer::singleShot(ConnectionAdmission::kCutHoldMs, socket, [socket] { socket->abort(); });
}

void UpgradeHandshakes::handshakeEnded(QTcpSocket *socket)
{
    if (!socket->property(kEndedProperty).toBool()) {
        socket->setProperty(kEndedProperty, true);
        m_endLines.writeEnd(peerId(socket), false, QStringLiteral("the peer left before its upgrade"));
    }
    socket->deleteLater();
}

// A look at the socket itself, for a handshake about to go: its head may
// wait unread behind a burst of accepts. What it has sent is read on the
// next turn, as its own signal would have.
ConnectionAdmission::Head UpgradeHandshakes::headArrived(QTcpSocket *socket)
{
    using Head = ConnectionAdmission::Head;
    if (!socket)
        return Head::Silent;
    {
        const QSignalBlocker quiet(socket);
        socket->waitForReadyRead(0);
    }
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        handshakeEnded(socket);
        return Head::Silent;
    }
    if (socket->bytesAvailable() == 0)
        return Head::Silent;
    QMetaObject::invokeMethod(this, [this, socket = QPointer<QTcpSocket>(socket)] {
        if (socket && m_admission.holdsHandshake(socket))
            readHttpRequest(socket);
    }, Qt::QueuedConnection);
    return socket->peek(kMaxRequestHeadBytes + 4).contains("\r\n\r\n") ? Head::Whole : Head::Partial;
}

// The request head is only peeked at: an upgrade is handed on with its bytes
// unread, so the WebSocket server reads the handshake itself.
void UpgradeHandshakes::readHttpRequest(QTcpSocket *socket)
{
    // A read queued by the probe may come after the socket's own signal
    // answered the head or handed the socket on.
    if (socket->property(kEndedProperty).toBool()
        || socket->findChild<ClientFrameCheck *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    const QByteArray head = socket->peek(kMaxRequestHeadBytes + 4);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (!head.isEmpty())
        m_admission.noteHead(socket, end < 0 ? ConnectionAdmission::Head::Partial : ConnectionAdmission::Head::Whole);
    if (end < 0) {
        if (head.size() > kMaxRequestHeadBytes)
            answerHttp(socket, 400);
        return;
    }
    if (const int status = upgrade_request_check::statusOf(head.left(end), m_path)) {
        answerHttp(socket, status);
        return;
    }
    QObject::disconnect(socket, nullptr, this, nullptr);
    delete socket->findChild<QTimer *>(QStringLiteral("handshakeDeadline"), Qt::FindDirectChildrenOnly);
    // Before Qt's reader, so that the check sees each frame first.
    new ClientFrameCheck(socket, end + 4);
    m_handOn(socket);
}

void UpgradeHandshakes::answerHttp(QTcpSocket *socket, int status)
{
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    socket->setProperty(kEndedProperty, true);
    m_endLines.writeEnd(peerId(socket), false, QStringLiteral("answered %1").arg(status));
    const QByteArray reason = status == 404 ? "Not Found" : "Bad Request";
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
                  + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->disconnectFromHost();
}


#include "launcher/custom_code/device_agent_server/client_frame_check.h"

#include <QTcpSocket>
#include <algorithm>

// Qt takes the socket's bytes only inside its readyRead slot (and the head in
// its handshake), and new bytes come only just before a readyRead: so the
// unread bytes past `m_seen` are exactly the ones no slot of ours has seen.
ClientFrameCheck::ClientFrameCheck(QTcpSocket *socket, qint64 headBytes)
    : QObject(socket)
    , m_socket(socket)
    , m_headBytes(headBytes)
    , m_seen(headBytes)
{
    connect(socket, &QIODevice::readyRead, this, &ClientFrameCheck::readArrived);
    readArrived();
}

void ClientFrameCheck::watchAfterUpgrade()
{
    m_headBytes = 0;
    m_seen = m_socket->bytesAvailable();
    connect(m_socket, &QIODevice::readyRead, this, [this] {
        m_seen = m_socket->bytesAvailable();
        emit bytesArrived();
    });
}

void ClientFrameCheck::readArrived()
{
    if (m_state != State::Reading)
        return;
    const qint64 available = m_socket->bytesAvailable();
    if (available < m_seen) {
        // Before the upgrade only the head can be taken between two looks.
        if (m_headBytes == 0 || available != m_seen - m_headBytes) {
            m_state = State::Lost;
            emit failed();
            return;
        }
        m_seen = available;
        m_headBytes = 0;
    }
    readFrames(m_seen, available);
    m_seen = available;
    if (m_state != State::Reading)
        emit failed();
}

// Walks the unread bytes from `from` to `end`: header bytes are peeked
// inside a read transaction that is rolled back, payloads are only counted
// unless a header lies behind them.
void ClientFrameCheck::readFrames(qint64 from, qint64 end)
{
    bool peeking = false;
    qint64 cursor = 0;  // where the transaction stands
    for (qint64 at = from; at < end && m_state == State::Reading;) {
        if (m_payloadLeft > 0) {
            const qint64 step = qint64(std::min<quint64>(m_payloadLeft, quint64(end - at)));
            m_payloadLeft -= quint64(step);
            at += step;
            continue;
        }
        if (!peeking) {
            if (m_socket->isTransactionStarted()) {
                m_state = State::Lost;
                break;
            }
            m_socket->startTransaction();
            peeking = true;
        }
        const qint64 want = std::min<qint64>(m_headerNeed - m_headerHave, end - at);
        if ((at > cursor && m_socket->skip(at - cursor) != at - cursor)
            || m_socket->read(reinterpret_cast<char *>(m_header) + m_headerHave, want) != want) {
            m_state = State::Lost;
            break;
        }
        at += want;
        cursor = at;
        m_headerHave += int(want);
        if (m_headerHave == 2 && m_headerNeed == 2) {
            if (!(m_header[1] & 0x80)) {
                m_state = State::Unmasked;
                break;
            }
            const int length = m_header[1] & 0x7f;
            m_headerNeed = 2 + (length == 126 ? 2 : length == 127 ? 8 : 0) + 4;
        }
        if (m_headerHave == m_headerNeed) {
            m_sawClose = m_sawClose || (m_header[0] & 0x0f) == 0x8;
            const int length = m_header[1] & 0x7f;
            quint64 payload = quint64(length);
            if (length >= 126) {
                payload = 0;
                for (int i = 2; i < m_headerNeed - 4; ++i)
                    payload = payload << 8 | m_header[i];
            }
            m_payloadLeft = payload;
            m_headerHave = 0;
            m_headerNeed = 2;
        }
    }
    if (peeking)
        m_socket->rollbackTransaction();
}

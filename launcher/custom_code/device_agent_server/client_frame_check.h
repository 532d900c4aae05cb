#pragma once
// Reads the header of every frame a headset sends after its upgrade, beside
// Qt's own reader, and tells of the first one sent without a mask: Qt takes
// such a frame silently, while a server must close the connection for it.
#include <QObject>
#include <QtGlobal>

class QTcpSocket;

// Lives on the socket it reads. Qt exposes neither the mask bit nor how far
// it has read, so the check looks at the socket's unread bytes (never taking
// them) from two slots: one connected before Qt's reader sees what arrived,
// one connected after it sees what Qt left. Payloads are skipped, not read.
class ClientFrameCheck : public QObject
{
    Q_OBJECT
public:
    enum class State { Reading, Unmasked, Lost };

    // Made before Qt is handed the socket, with the request head of
    // `headBytes` still unread at the front: the frames start after it.
    ClientFrameCheck(QTcpSocket *socket, qint64 headBytes);
    // Once Qt has made the WebSocket: the head is gone, and Qt's reader is
    // connected, so a slot connected now runs after it.
    void watchAfterUpgrade();
    State state() const { return m_state; }
    // Whether the peer has sent a close frame: who ended the connection.
    bool sawClose() const { return m_sawClose; }

signals:
    // An unmasked frame came, or the check lost its place in the stream.
    void failed();
    // Bytes came after the upgrade (Qt has read them): the peer lives.
    void bytesArrived();

private:
    void readArrived();
    void readFrames(qint64 from, qint64 end);

    QTcpSocket *m_socket;
    qint64 m_headBytes;
    // How many of the socket's unread bytes, from the front, were read.
    qint64 m_seen;
    State m_state = State::Reading;
    // The frame header being read, and the payload bytes left to skip.
    unsigned char m_header[14] = {};
    int m_headerHave = 0;
    int m_headerNeed = 2;
    quint64 m_payloadLeft = 0;
    bool m_sawClose = false;
};

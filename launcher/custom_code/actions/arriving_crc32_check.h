#pragma once
// A game file's CRC-32 and size, checked as its bytes arrive: more bytes than
// the manifest lists stop the transfer at once, and the file is committed
// only when both agree at the end, so it is never read a second time.
#include "qv_commons/http_fetch.h"

class ArrivingCrc32Check : public qv::HttpCheck
{
public:
    ArrivingCrc32Check(qint64 expectedSize, QString expectedHash)
        : m_expectedSize(expectedSize), m_expectedHash(std::move(expectedHash))
    {
    }

    // "the server sent more than the N bytes listed"
    QString onChunk(QByteArrayView bytes, qint64 receivedBefore) override;
    // "arrived damaged: ..."
    QString onEnd(qint64 received) override;

private:
    qint64 m_expectedSize;
    QString m_expectedHash;
    quint32 m_crc = 0;
};

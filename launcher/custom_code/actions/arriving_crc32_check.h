#pragma once
// A game file's CRC-32 and size, checked as its bytes arrive, so it is never
// read a second time: the file is committed only when both agree at the end.
#include "qv_commons/http_fetch.h"

class ArrivingCrc32Check : public qv::HttpCheck
{
public:
    ArrivingCrc32Check(qint64 expectedSize, QString expectedHash)
        : m_expectedSize(expectedSize), m_expectedHash(std::move(expectedHash))
    {
    }

    QString onChunk(QByteArrayView bytes, qint64 receivedBefore) override;
    // "arrived damaged: ..."
    QString onEnd(qint64 received) override;

private:
    qint64 m_expectedSize;
    QString m_expectedHash;
    quint32 m_crc = 0;
};

// The checks of a file the manifest lists: more bytes than listed stop the
// transfer at once ("the server sent more than the N bytes listed", by the
// size cap), then the CRC-32 and size above.
void addListedFileChecks(qv::HttpFetch &fetch, qint64 expectedSize, const QString &expectedHash);

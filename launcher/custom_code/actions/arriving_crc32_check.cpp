#include "launcher/custom_code/actions/arriving_crc32_check.h"

#include "launcher/custom_code/actions/crc32_check.h"

QString ArrivingCrc32Check::onChunk(QByteArrayView bytes, qint64 receivedBefore)
{
    if (receivedBefore + bytes.size() > m_expectedSize)
        return QStringLiteral("the server sent more than the %1 bytes listed").arg(m_expectedSize);
    m_crc = crc32Update(m_crc, bytes);
    return {};
}

QString ArrivingCrc32Check::onEnd(qint64 received)
{
    if (received == m_expectedSize && crc32TextsMatch(crc32Text(m_crc), m_expectedHash))
        return {};
    return QStringLiteral("arrived damaged: %1 bytes with CRC-32 %2, the manifest lists %3 bytes with %4")
        .arg(received)
        .arg(crc32Text(m_crc))
        .arg(m_expectedSize)
        .arg(m_expectedHash);
}

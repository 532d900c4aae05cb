/*
 * Checks a listed game file while it downloads: each arriving chunk extends a running CRC-32, and
 * at the end the byte count and the CRC text must both match the manifest, or a message describes
 * the damage.
 */
#include "launcher/custom_code/actions/arriving_crc32_check.h"

#include "launcher/custom_code/actions/crc32_check.h"
#include "qv_commons/http_checks.h"

QString ArrivingCrc32Check::onChunk(QByteArrayView bytes, qint64 receivedBefore)
{
    Q_UNUSED(receivedBefore);
    m_crc = crc32Update(m_crc, bytes);
    return {};
}

QString ArrivingCrc32Check::onEnd(qint64 received)
{
    // The size must match as well: a wrong byte count fails even when the CRC texts agree.
    if (received == m_expectedSize && crc32TextsMatch(crc32Text(m_crc), m_expectedHash))
        return {};
    return QStringLiteral("arrived damaged: %1 bytes with CRC-32 %2, the manifest lists %3 bytes with %4")
        .arg(received)
        .arg(crc32Text(m_crc))
        .arg(m_expectedSize)
        .arg(m_expectedHash);
}

void addListedFileChecks(qv::HttpFetch &fetch, qint64 expectedSize, const QString &expectedHash)
{
    fetch.addCheck(std::make_shared<qv::SizeCapCheck>(
        expectedSize, QStringLiteral("the server sent more than the %1 bytes listed").arg(expectedSize)));
    fetch.addCheck(std::make_shared<ArrivingCrc32Check>(expectedSize, expectedHash));
}

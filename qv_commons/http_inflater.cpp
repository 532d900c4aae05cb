#include "qv_commons/http_inflater.h"

namespace qv {

namespace {
constexpr qsizetype kOutChunk = 256 * 1024;
}

HttpInflater::HttpInflater(const QByteArray &encoding, bool fromCache)
    : m_gzip(encoding != "deflate"), m_name(m_gzip ? "gzip" : "deflate"), m_fromCache(fromCache)
{
    m_ok = inflateInit2(&m_z, m_gzip ? 16 + MAX_WBITS : MAX_WBITS) == Z_OK;
}

HttpInflater::~HttpInflater()
{
    inflateEnd(&m_z);
}

QString HttpInflater::feed(QByteArrayView in, const std::function<bool(QByteArrayView)> &out)
{
    if (!m_ok)
        return QStringLiteral("no memory to inflate it");
    if (in.isEmpty())
        return {};
    if (m_in == 0 && !m_plain && m_fromCache && !looksCompressed(in))
        m_plain = true;
    if (m_plain) {
        m_in += in.size();
        out(in);
        return {};
    }
    if (m_ended)
        return QStringLiteral("bytes follow the end of its %1 stream").arg(QLatin1String(m_name));
    if (m_out.isEmpty())
        m_out.resize(kOutChunk);
    m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    m_z.avail_in = uInt(in.size());
    for (;;) {
        m_z.next_out = reinterpret_cast<Bytef *>(m_out.data());
        m_z.avail_out = uInt(m_out.size());
        const int rc = inflate(&m_z, Z_NO_FLUSH);
        // Some servers send "deflate" as a bare stream, without the zlib wrapper.
        if (rc == Z_DATA_ERROR && !m_gzip && !m_bare && m_produced == 0 && m_in == 0) {
            m_bare = true;
            inflateReset2(&m_z, -MAX_WBITS);
            m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
            m_z.avail_in = uInt(in.size());
            continue;
        }
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return QStringLiteral("%1: %2").arg(QLatin1String(m_name),
                                                m_z.msg ? QString::fromLatin1(m_z.msg) : QStringLiteral("broken stream"));
        const qsizetype produced = m_out.size() - qsizetype(m_z.avail_out);
        m_produced += produced;
        const qint64 consumed = m_in + in.size() - m_z.avail_in;
        if (m_produced > kBombThreshold && m_produced > kBombRatio * consumed)
            return QStringLiteral("it inflates to more than %1 times its size").arg(kBombRatio);
        if (produced > 0 && !out(QByteArrayView(m_out.constData(), produced)))
            return {};
        if (rc == Z_STREAM_END) {
            m_ended = true;
            if (m_z.avail_in > 0)
                return QStringLiteral("bytes follow the end of its %1 stream").arg(QLatin1String(m_name));
            break;
        }
        // Done with this piece once zlib holds no more output for it.
        if ((m_z.avail_in == 0 && m_z.avail_out > 0) || (rc == Z_BUF_ERROR && produced == 0))
            break;
    }
    m_in += in.size();
    return {};
}

QString HttpInflater::finish() const
{
    if (m_plain || m_ended || m_in == 0)
        return {};
    return QStringLiteral("the %1 stream is cut short").arg(QLatin1String(m_name));
}

bool HttpInflater::looksCompressed(QByteArrayView in) const
{
    const auto b0 = quint8(in[0]);
    if (m_gzip)
        return b0 == 0x1f && (in.size() < 2 || quint8(in[1]) == 0x8b);
    return in.size() < 2 || ((b0 & 0x0f) == 8 && (b0 * 256 + quint8(in[1])) % 31 == 0);
}

} // namespace qv

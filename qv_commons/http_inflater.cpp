/*
 * Inflates a gzip or deflate body piece by piece with zlib and hands each inflated piece to a
 * callback. It keeps count across calls of how much went in, how much came out, and whether the
 * stream or the last gzip member ended. feed() may stop early and reports how much input it used,
 * so the caller feeds the rest again. finish() then says whether the body was whole. A cached
 * plain body, or a deflate body without its zlib wrapper, is recognised from its first bytes.
 */
#include "qv_commons/http_inflater.h"

namespace qv {

namespace {
constexpr qsizetype kOutChunk = 256 * 1024;
constexpr quint8 kGzipMagic[2] = {0x1f, 0x8b};
}

HttpInflater::HttpInflater(const QByteArray &encoding, bool fromCache, Step step)
    : m_step(step), m_gzip(encoding != "deflate"), m_name(m_gzip ? "gzip" : "deflate"), m_fromCache(fromCache)
{
    // With 16 + MAX_WBITS, zlib reads the gzip wrapper and checks its trailer. Any encoding but
    // exactly "deflate", including "x-gzip", is treated as gzip. If init fails, m_ok stays false
    // and every feed reports it.
    m_ok = inflateInit2(&m_z, m_gzip ? 16 + MAX_WBITS : MAX_WBITS) == Z_OK;
}

HttpInflater::~HttpInflater()
{
    inflateEnd(&m_z);
}

HttpInflater::Fed HttpInflater::feed(QByteArrayView in, const std::function<bool(QByteArrayView)> &out, qint64 most)
{
    Fed fed;
    if (!m_ok) {
        fed.error = QStringLiteral("no memory to inflate it");
        return fed;
    }
    if (in.isEmpty())
        return fed;
    // Judged once, on the first bytes of a cached body: if they do not start like the encoding's
    // stream, the whole body passes through untouched from then on.
    if (m_in == 0 && !m_plain && m_fromCache && !looksCompressed(in))
        m_plain = true;
    if (m_plain) {
        m_in += in.size();
        fed.used = in.size();
        out(in);
        return fed;
    }
    if (m_out.isEmpty())
        m_out.resize(kOutChunk);
    qsizetype at = 0;
    qint64 given = 0;
    // Every exit goes through here, so m_in and used both count exactly the input consumed in this
    // call.
    auto stop = [&](QString error = {}) {
        m_in += at;
        fed.used = at;
        fed.error = std::move(error);
        return fed;
    };
    for (;;) {
        if (m_between && at < in.size()) {
            // Only gzip allows another stream after the first.
            if (!m_gzip)
                return stop(bytesAfterTheEnd());
            m_between = false;
            m_magicSeen = 0;
        }
        // zlib would wait for two bytes before it judges a header: a lone
        // byte after the last member is told apart here, at any split.
        for (qsizetype i = at; m_ended > 0 && m_magicSeen < 2 && i < in.size(); ++i, ++m_magicSeen)
            if (quint8(in[i]) != kGzipMagic[m_magicSeen])
                return stop(bytesAfterTheEnd());
        if (at >= in.size())
            break;
        const qsizetype offered = in.size() - at;
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data() + at));
        m_z.avail_in = uInt(offered);
        m_z.next_out = reinterpret_cast<Bytef *>(m_out.data());
        m_z.avail_out = uInt(m_out.size());
        const int rc = m_step(&m_z, Z_NO_FLUSH);
        // Some servers send "deflate" as a bare stream, without the zlib wrapper.
        if (rc == Z_DATA_ERROR && !m_gzip && !m_bare && m_produced == 0 && m_in == 0 && at == 0) {
            // Allowed only on the very first input, before anything came out; the same bytes are
            // then fed again in raw deflate mode.
            m_bare = true;
            inflateReset2(&m_z, -MAX_WBITS);
            continue;
        }
        // Z_BUF_ERROR alone only means no progress was possible, which the check below judges.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return stop(QStringLiteral("%1: %2").arg(QLatin1String(m_name),
                                                     m_z.msg ? QString::fromLatin1(m_z.msg) : QStringLiteral("broken stream")));
        const qsizetype taken = offered - qsizetype(m_z.avail_in);
        at += taken;
        const qsizetype produced = m_out.size() - qsizetype(m_z.avail_out);
        // Input left and room for output, yet zlib moved nothing: asked again it would spin for good.
        if (taken == 0 && produced == 0)
            return stop(rc == Z_BUF_ERROR ? QStringLiteral("%1: broken stream").arg(QLatin1String(m_name))
                                          : QStringLiteral("%1: no progress").arg(QLatin1String(m_name)));
        m_produced += produced;
        given += produced;
        // Both conditions must hold. For example, 12 MiB out of 256 KiB in is past the threshold
        // and above 40 × 256 KiB = 10 MiB, so it is refused; 12 MiB out of 1 MiB in is not.
        if (m_produced > kBombThreshold && m_produced > kBombRatio * (m_in + at))
            return stop(QStringLiteral("it inflates to more than %1 times its size").arg(kBombRatio));
        if (produced > 0 && !out(QByteArrayView(m_out.constData(), produced)))
            return stop();
        if (rc == Z_STREAM_END) {
            ++m_ended;
            m_between = true;
            // A member may follow: zlib reads its header afresh.
            if (m_gzip)
                inflateReset(&m_z);
        }
        // Checked only after a whole step, so one call may give up to one 256 KiB chunk more than
        // most.
        if (given >= most)
            break;
    }
    return stop();
}

QString HttpInflater::finish() const
{
    // Whole means the last stream reached its end, the body was plain, or it was empty; anything
    // else stopped mid-stream.
    if (m_plain || m_between || m_in == 0)
        return {};
    return QStringLiteral("the %1 stream is cut short").arg(QLatin1String(m_name));
}

QString HttpInflater::bytesAfterTheEnd() const
{
    return QStringLiteral("bytes follow the end of its %1 stream").arg(QLatin1String(m_name));
}

bool HttpInflater::looksCompressed(QByteArrayView in) const
{
    const auto b0 = quint8(in[0]);
    if (m_gzip)
        return b0 == kGzipMagic[0] && (in.size() < 2 || quint8(in[1]) == kGzipMagic[1]);
    // A zlib header has method 8 in the low nibble of the first byte, and its two bytes read as
    // one number are a multiple of 31. A lone byte is too short to judge and counts as compressed.
    return in.size() < 2 || ((b0 & 0x0f) == 8 && (b0 * 256 + quint8(in[1])) % 31 == 0);
}

} // namespace qv

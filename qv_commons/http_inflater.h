#pragma once
// Inflates a gzip or deflate body as it arrives, and knows whether its stream
// ended: HttpFetch's decoder, so a body cut short is never a shorter answer.
// A gzip body may hold several members back to back; each is inflated and
// checked (CRC-32 and length) in turn.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <limits>
#include <zlib.h>

namespace qv {

class HttpInflater
{
public:
    // Past this much inflated, a body that inflates more than kBombRatio times
    // its size (all its members together) is refused.
    static constexpr qint64 kBombThreshold = 10 * 1024 * 1024;
    static constexpr int kBombRatio = 40;

    // One call of zlib's inflate(); a test puts in one that stops moving.
    using Step = int (*)(z_streamp stream, int flush);

    // encoding: "gzip", "x-gzip" or "deflate". fromCache: an earlier version
    // stored bodies Qt had inflated under their encoding's name; such a body is
    // handed on as it is.
    HttpInflater(const QByteArray &encoding, bool fromCache, Step step = &inflate);
    ~HttpInflater();
    HttpInflater(const HttpInflater &) = delete;
    HttpInflater &operator=(const HttpInflater &) = delete;

    struct Fed
    {
        // The bytes of the input taken; the rest is fed again later.
        qsizetype used = 0;
        // "" or why the body cannot be inflated.
        QString error;
    };
    // Hands each inflated piece to out (which returns false to stop). Stops
    // early once about `most` bytes came out, so the caller can spread a big
    // body over several turns; what it did not take is fed again. (What zlib
    // holds of the input it took is a few bytes, which come out with the next
    // input; a stream's trailer comes after all of its output.)
    Fed feed(QByteArrayView in, const std::function<bool(QByteArrayView)> &out,
             qint64 most = std::numeric_limits<qint64>::max());
    // "" when the body was whole: its last stream (member) ended, or it was empty.
    QString finish() const;

private:
    bool looksCompressed(QByteArrayView in) const;
    QString bytesAfterTheEnd() const;

    z_stream m_z{};
    Step m_step;
    bool m_gzip;
    const char *m_name;
    bool m_fromCache;
    bool m_ok = false;
    bool m_bare = false;
    bool m_plain = false;
    // Members (or the deflate stream) that ended.
    int m_ended = 0;
    // A stream ended and no byte came after it.
    bool m_between = false;
    // Of the gzip magic of a member after the first: how much arrived.
    int m_magicSeen = 0;
    qint64 m_in = 0;
    qint64 m_produced = 0;
    QByteArray m_out;
};

} // namespace qv

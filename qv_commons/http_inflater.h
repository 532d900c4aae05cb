#pragma once
// Inflates a gzip or deflate body as it arrives, and knows whether its stream
// ended: HttpFetch's decoder, so a body cut short is never a shorter answer.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <zlib.h>

namespace qv {

class HttpInflater
{
public:
    // Past this much inflated, a body that inflates more than kBombRatio times its size is refused.
    static constexpr qint64 kBombThreshold = 10 * 1024 * 1024;
    static constexpr int kBombRatio = 40;

    // encoding: "gzip", "x-gzip" or "deflate". fromCache: an earlier version
    // stored bodies Qt had inflated under their encoding's name; such a body is
    // handed on as it is.
    HttpInflater(const QByteArray &encoding, bool fromCache);
    ~HttpInflater();
    HttpInflater(const HttpInflater &) = delete;
    HttpInflater &operator=(const HttpInflater &) = delete;

    // Hands each inflated piece to out (which returns false to stop); "" or why the body cannot be inflated.
    QString feed(QByteArrayView in, const std::function<bool(QByteArrayView)> &out);
    // "" when the body was whole: its stream ended, or it was empty.
    QString finish() const;

private:
    bool looksCompressed(QByteArrayView in) const;

    z_stream m_z{};
    bool m_gzip;
    const char *m_name;
    bool m_fromCache;
    bool m_ok = false;
    bool m_bare = false;
    bool m_plain = false;
    bool m_ended = false;
    qint64 m_in = 0;
    qint64 m_produced = 0;
    QByteArray m_out;
};

} // namespace qv

/*
 * Builds test payloads with zlib. deflated() compresses a buffer in one pass under the chosen
 * wrapper, and repetitiveBytes() makes reproducible data that compresses well.
 */
#include "tests/support/compressed_body.h"

#include <QRandomGenerator>

#include <cstring>
#include <zlib.h>

namespace testsupport {

QByteArray deflated(const QByteArray &body, Wrapper wrapper)
{
    // zlib picks the wrapper from windowBits: adding 16 gives gzip framing, plain MAX_WBITS gives
    // a zlib header, and a negative value gives raw deflate.
    const int windowBits = wrapper == Wrapper::Gzip ? 16 + MAX_WBITS : wrapper == Wrapper::Zlib ? MAX_WBITS : -MAX_WBITS;
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound is the largest output for this input size, so a single Z_FINISH call can
    // complete the stream.
    QByteArray out(qsizetype(deflateBound(&z, uLong(body.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    z.avail_in = uInt(body.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(out.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}

QByteArray repetitiveBytes(qsizetype size)
{
    // A fixed seed gives the same bytes on every run.
    QRandomGenerator random(11);
    QByteArray block(4096, Qt::Uninitialized);
    for (char &c : block)
        c = char(random.bounded(256));
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype at = 0; at < size; at += block.size()) {
        const qsizetype n = qMin(block.size(), size - at);
        char *copy = bytes.data() + at;
        std::memcpy(copy, block.constData(), size_t(n));
        // Each copy of the block gets 22 random positions overwritten with random bytes.
        for (int i = 0; i < 22; ++i)
            copy[random.bounded(int(n))] = char(random.bounded(256));
    }
    return bytes;
}

} // namespace testsupport

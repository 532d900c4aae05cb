#pragma once
// Compressed bodies for the HTTP tests, made with zlib: a gzip member, a zlib
// stream or a bare deflate stream of the given bytes.
#include <QByteArray>

namespace testsupport {

enum class Wrapper { Gzip, Zlib, Bare };

// One deflate stream of body in the wrapper; empty when zlib fails.
QByteArray deflated(const QByteArray &body, Wrapper wrapper = Wrapper::Gzip);

inline QByteArray gzipMember(const QByteArray &body)
{
    return deflated(body, Wrapper::Gzip);
}

// size bytes that deflate packs about 38:1, as an installer full of
// resources may: one 4 KiB block of noise again and again, each copy with 22
// bytes changed.
QByteArray repetitiveBytes(qsizetype size);

} // namespace testsupport

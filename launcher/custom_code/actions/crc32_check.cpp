/*
 * Computes standard CRC-32 sums with ISA-L and compares them with manifest hashes as hexadecimal
 * texts. computeFileCrc32 and verifyFile stream a file through crc32Update in 1 MiB chunks, each
 * thread reusing one buffer; verifyFile checks the size first and polls a stop flag between
 * chunks. checkFileAgainstHash runs computeFileCrc32 on a given pool and hands a FileCheckResult
 * to done, and checkIsFilesEquals does the same on the shared one-thread worker.
 */
#include "launcher/custom_code/actions/crc32_check.h"

#include "launcher/backend/schema/structs/file_manifest_struct.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include "qv_commons/background_work.h"

#include <isa-l/crc.h>

#include <memory>

namespace {
// Large reads keep the worker bound by the disk; the buffer is reused per
// thread so many small files cost no allocation each.
constexpr qint64 kChunkSize = 1 << 20;
}

// Because of that, a previous result passes straight back in as the seed, and 0 starts a fresh
// sum.
quint32 crc32Update(quint32 crc, QByteArrayView bytes)
{
    // crc32_gzip_refl applies the initial and final inversion itself, like zlib's crc32().
    return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char *>(bytes.data()),
                           quint64(bytes.size()));
}

quint32 getCRC32(QByteArrayView bytes)
{
    return crc32Update(0, bytes);
}

QString crc32Text(quint32 crc)
{
    // Base 16 with no padding, so 0x0000abcd gives "abcd"; that is why comparisons pad to eight
    // digits.
    return QString::number(crc, 16);
}

bool crc32TextsMatch(const QString &fileCrc, const QString &manifestHash)
{
    // "abcd" and "0000ABCD" both become "0000abcd" and match; a text longer than eight characters
    // is not cut, so it never matches.
    const QString a = fileCrc.rightJustified(8, QLatin1Char('0')).toLower();
    const QString b = manifestHash.rightJustified(8, QLatin1Char('0')).toLower();
    return a == b;
}

FileCrcResult computeFileCrc32(const QString &path)
{
    FileCrcResult result;
    QFile file(path);
    // A missing file returns exists = false with no error, which callers tell apart from an
    // unreadable file.
    if (!file.exists())
        return result;
    result.exists = true;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        result.error = file.errorString();
        return result;
    }
    // Allocated on a thread's first call and reused by its later calls; verifyFile has its own
    // buffer of the same kind.
    thread_local std::unique_ptr<char[]> buffer(new char[kChunkSize]);
    quint32 crc = 0;
    qint64 total = 0;
    for (;;) {
        const qint64 n = file.read(buffer.get(), kChunkSize);
        // A read error midway returns the error, and crc and size stay 0.
        if (n < 0) {
            result.error = file.errorString();
            return result;
        }
        if (n == 0)
            break;
        crc = crc32Update(crc, QByteArrayView(buffer.get(), n));
        total += n;
    }
    result.crc = crc;
    result.size = total;
    return result;
}

FileVerification verifyFile(const QString &path, qint64 expectedSize, const QString &hash,
                            const std::atomic<bool> *stop)
{
    FileVerification out;
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    QFile file(path);
    // A file that does not exist keeps the default Missing verdict with no error; one that exists
    // but cannot be opened is Unreadable.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (file.exists()) {
            out.verdict = FileVerdict::Unreadable;
            out.error = file.errorString();
        }
        return out;
    }
    if (file.size() != expectedSize) {
        out.verdict = FileVerdict::Different;
        return out;
    }
    thread_local std::unique_ptr<char[]> buffer(new char[kChunkSize]);
    quint32 crc = 0;
    for (;;) {
        // Checked before every read, the first included, so a flag set before the start gives
        // Stopped even for an empty file.
        if (stopped()) {
            out.verdict = FileVerdict::Stopped;
            return out;
        }
        const qint64 n = file.read(buffer.get(), kChunkSize);
        if (n < 0) {
            out.verdict = FileVerdict::Unreadable;
            out.error = file.errorString();
            return out;
        }
        if (n == 0)
            break;
        crc = crc32Update(crc, QByteArrayView(buffer.get(), n));
    }
    // An empty file of expected size 0 gives CRC 0, the text "0", which matches a hash of "0" or
    // "00000000".
    out.verdict = crc32TextsMatch(crc32Text(crc), hash) ? FileVerdict::Intact : FileVerdict::Different;
    return out;
}

QThreadPool *sharedCrcWorker()
{
    // Built once and never deleted; one thread makes checks run one after another, and an idle
    // thread ends after 10000 ms.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(10000);
        return p;
    }();
    return pool;
}

void checkFileAgainstHash(const QString &path, const QString &hash, QThreadPool *pool, QObject *context,
                          std::function<void(FileCheckResult)> done)
{
    // Both lines are logged, and done gets a default result (not equal, no error), posted to the
    // context or the application object so it never runs inside this call.
    if (!QFileInfo::exists(path)) {
        qInfo().noquote() << "File does not exist. Needs to be downloaded.";
        qInfo().noquote() << "Hash mismatch! File needs to be updated.";
        QMetaObject::invokeMethod(context ? context : QCoreApplication::instance(),
                                  [done] { done(FileCheckResult{}); }, Qt::QueuedConnection);
        return;
    }
    runInBackground<FileCrcResult>(pool, context, [path] { return computeFileCrc32(path); },
                                   [hash, done](const FileCrcResult &r) {
                                       FileCheckResult out;
                                       // The file vanished between the existence check and the
                                       // read: this is logged, and the result stays not equal with
                                       // no error.
                                       if (!r.exists)
                                           qInfo().noquote() << "File does not exist during hash calculation.";
                                       else if (!r.error.isEmpty())
                                           out.error = r.error;
                                       else
                                           out.equal = crc32TextsMatch(crc32Text(r.crc), hash);
                                       // A read error is passed on in out.error and is not logged
                                       // as a mismatch.
                                       if (!out.equal && out.error.isEmpty())
                                           qInfo().noquote() << "Hash mismatch! File needs to be updated.";
                                       done(out);
                                   });
}

void checkIsFilesEquals(const QString &path, const FileManifestStruct &entry, QObject *context,
                        std::function<void(FileCheckResult)> done)
{
    checkFileAgainstHash(path, entry.hash(), sharedCrcWorker(), context, std::move(done));
}

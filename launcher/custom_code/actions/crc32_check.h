#pragma once
// The one checksum of the launcher: standard CRC-32 (the CRC of zlib and PNG),
// computed with ISA-L. Manifest bodies are checksummed on the caller's loop;
// game files on a background worker, one file at a time, so the UI never waits.
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>

class FileManifestStruct;
class QThreadPool;

// CRC-32 of a byte list; 0 for none.
quint32 getCRC32(QByteArrayView bytes);
// Continues a CRC-32 over more bytes: crc32Update(crc32Update(0, a), b) == getCRC32(a + b).
quint32 crc32Update(quint32 crc, QByteArrayView bytes);
// The file form: lower-case hexadecimal without leading zeros ("0" for 0).
QString crc32Text(quint32 crc);
// Compares a file CRC text with a manifest hash: both left-padded with "0" to
// eight characters and compared without regard to case.
bool crc32TextsMatch(const QString &fileCrc, const QString &manifestHash);

// Outcome of reading one file through the checksum.
struct FileCrcResult
{
    bool exists = false;
    quint32 crc = 0;
    qint64 size = 0;
    QString error;  // set when the file exists but could not be read
    bool ok() const { return exists && error.isEmpty(); }
};

// Reads the file in large chunks and returns its CRC-32. Blocking: run it on a
// worker, never on the UI loop.
FileCrcResult computeFileCrc32(const QString &path);

// Verdict on one file of a version against its manifest entry.
enum class FileVerdict { Intact, Missing, Different, Unreadable, Stopped };
struct FileVerification
{
    FileVerdict verdict = FileVerdict::Missing;
    QString error;  // why an existing file could not be read
};
// Size first (a file of another size is not read at all), then the CRC-32.
// Blocking: run it on a worker. A set stop flag ends the read at the next
// chunk (Stopped), so a 30 GiB file never holds up a cancel.
FileVerification verifyFile(const QString &path, qint64 expectedSize, const QString &hash,
                            const std::atomic<bool> *stop = nullptr);

// Result of comparing a file with a manifest entry. An error (the file exists
// but could not be read) is not a mismatch; callers decide what it means.
struct FileCheckResult
{
    bool equal = false;
    QString error;
};

// Whether the file exists and its CRC-32 equals the entry's hash. The file is
// read on the shared CRC worker; done runs on context's thread, and is dropped
// when context is gone first.
void checkIsFilesEquals(const QString &path, const FileManifestStruct &entry, QObject *context,
                        std::function<void(FileCheckResult)> done);
// The same for a bare hash, on a given one-thread pool (jobs own theirs).
void checkFileAgainstHash(const QString &path, const QString &hash, QThreadPool *pool, QObject *context,
                          std::function<void(FileCheckResult)> done);

// The process-wide worker for checks that no job owns: one thread, so checks
// follow one another.
QThreadPool *sharedCrcWorker();

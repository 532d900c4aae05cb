#include "qv_commons/whole_file.h"
#include "qv_commons/file_ownership.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error, FileAccess access)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no file path"));
    const QString parent = QFileInfo(path).absolutePath();
    if (!(access == FileAccess::OwnerOnly ? makeOwnerOnlyFolder(parent) : makeFolder(parent)))
        return fail(QStringLiteral("cannot create the folder %1").arg(parent));
    // QSaveFile would write into the link's target, a file that may not be ours.
    if (QFileInfo(path).isSymLink())
        return fail(QStringLiteral("%1 is a symbolic link; the launcher does not write through it").arg(path));
    // Unbuffered: a buffered write "succeeds" into memory, and a full disk then
    // shows only when commit() has already renamed a short file over the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (access == FileAccess::OwnerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write is retried for the rest, so the second try names the cause
    // ("No space left on device", "File too large").
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const QString why = file.errorString();
            file.cancelWriting();
            return fail(QStringLiteral("%1 (%2 of %3 bytes written)").arg(why).arg(written).arg(bytes.size()));
        }
        written += n;
    }
    if (!file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

std::optional<QByteArray> readSmallFile(const QString &path, qint64 maxBytes, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Asked before opening: opening a FIFO waits for a writer, and a device
    // such as /dev/zero never ends.
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("%1 does not exist").arg(path));
    if (!info.isFile())
        return fail(QStringLiteral("%1 is not a regular file").arg(path));
    if (info.size() > maxBytes)
        return fail(QStringLiteral("%1 has %2 bytes, more than the %3 it may have").arg(path).arg(info.size()).arg(maxBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return fail(QStringLiteral("%1 has more than the %2 bytes it may have").arg(path).arg(maxBytes));
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return bytes;
}

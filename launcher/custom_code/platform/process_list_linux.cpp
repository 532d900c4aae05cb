/*
 * Answers whether a program runs by walking the numeric entries of /proc and matching each
 * process's argv[0] or executable link by its base name. The whole search runs synchronously
 * inside findProcessByImageName; only the delivery of the result is queued onto the event loop of
 * `context`, so `done` is never called before the function has returned.
 */
#include "launcher/custom_code/platform/process_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

namespace process_list {

namespace {

// Keeps the text after the last slash; with no slash lastIndexOf gives -1, so a bare name such as
// "game" stays whole.
QString baseName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The kernel's short name (comm) is cut at 15 characters, so the program is
// told by argv[0] and by the executable behind /proc/<pid>/exe.
bool runsImage(const QString &procDir, const QString &imageName)
{
    QFile cmdline(procDir + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        // Only the first 4096 bytes are read, which is enough because argv[0] ends at the first
        // NUL.
        const QByteArray data = cmdline.read(4096);
        const QString argv0 = QString::fromLocal8Bit(data.left(data.indexOf('\0')));
        if (!argv0.isEmpty() && baseName(argv0) == imageName)
            return true;
    }
    QString exe = QFileInfo(procDir + QStringLiteral("/exe")).symLinkTarget();
    // The exe link of a program whose file was replaced or removed reads "path (deleted)";
    // chopping those 10 characters keeps its base name comparable.
    if (exe.endsWith(QLatin1String(" (deleted)")))
        exe.chop(10);
    return !exe.isEmpty() && baseName(exe) == imageName;
}

SearchResult search(const QString &imageName)
{
    QDir proc(QStringLiteral("/proc"));
    // The /proc/self check turns an unmounted or empty /proc into an error instead of a silent
    // "not found".
    if (!proc.exists() || !QFileInfo(QStringLiteral("/proc/self")).exists())
        return {false, QStringLiteral("the process list /proc cannot be read")};
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // Only entries that parse as numbers are process ids; other directories in /proc are
        // skipped.
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (isPid && runsImage(proc.filePath(entry), imageName))
            return {true, {}};
    }
    return {false, {}};
}

} // namespace

void findProcessByImageName(const QString &imageName, QObject *context,
                            std::function<void(SearchResult)> done)
{
    const SearchResult result = search(imageName);
    QMetaObject::invokeMethod(
        context, [done = std::move(done), result] { done(result); }, Qt::QueuedConnection);
}

} // namespace process_list

#include "tests/support/console_capture.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <memory>

namespace testsupport {
namespace {

using Filter = std::function<bool(const QString &)>;

// The filter is swapped on the main thread while other threads (the headset
// server's) log: each line takes the one in force under the lock.
QMutex &filterLock()
{
    static QMutex lock;
    return lock;
}

std::shared_ptr<const Filter> &keepFilter()
{
    static std::shared_ptr<const Filter> filter;
    return filter;
}

void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    std::shared_ptr<const Filter> keep;
    {
        QMutexLocker locker(&filterLock());
        keep = keepFilter();
    }
    if (keep && *keep && !(*keep)(text))
        return;
    // Lines of other threads (the headset server's) join on the main thread.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, [text] { capturedLines().append(text); }, Qt::QueuedConnection);
    else
        capturedLines().append(text);
}

} // namespace

QStringList &capturedLines()
{
    static QStringList lines;
    return lines;
}

void startCapturingConsole(std::function<bool(const QString &)> keep)
{
    auto filter = std::make_shared<const Filter>(std::move(keep));
    {
        QMutexLocker locker(&filterLock());
        keepFilter() = std::move(filter);
    }
    qInstallMessageHandler(collect);
}

void stopCapturingConsole()
{
    qInstallMessageHandler(nullptr);
    QMutexLocker locker(&filterLock());
    keepFilter().reset();
}

} // namespace testsupport

#include "tests/support/console_capture.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace testsupport {
namespace {

std::function<bool(const QString &)> &keepFilter()
{
    static std::function<bool(const QString &)> filter;
    return filter;
}

void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (keepFilter() && !keepFilter()(text))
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
    keepFilter() = std::move(keep);
    qInstallMessageHandler(collect);
}

void stopCapturingConsole()
{
    qInstallMessageHandler(nullptr);
    keepFilter() = {};
}

} // namespace testsupport

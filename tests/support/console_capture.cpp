#include "tests/support/console_capture.h"

namespace testsupport {
namespace {

std::function<bool(const QString &)> &keepFilter()
{
    static std::function<bool(const QString &)> filter;
    return filter;
}

void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (!keepFilter() || keepFilter()(text))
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

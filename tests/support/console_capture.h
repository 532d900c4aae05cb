#pragma once
// Collects the program's console lines (qDebug, qWarning ...) so tests can
// check what was printed, and what was not.
#include <QString>
#include <QStringList>
#include <functional>

namespace testsupport {

// The lines collected since the last clear().
QStringList &capturedLines();
// Installs the collector; `keep` (when given) chooses the lines to collect.
void startCapturingConsole(std::function<bool(const QString &)> keep = {});
void stopCapturingConsole();

} // namespace testsupport

#pragma once
// Shared helpers for tests: paths of the test's private home folder.
#include <QDir>
#include <QString>

namespace testsupport {
inline QString homePath() { return QDir::homePath(); }
}

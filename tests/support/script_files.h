#pragma once
// Scripts of a version folder for tests: a ".bat" left not executable runs
// with /bin/sh, as a batch file runs with cmd.exe; an executable file with a
// "#!" line stands for a Windows program.
#include <QByteArray>
#include <QString>

namespace testsupport {

// Writes `body` to `path` (creating its folder); fails the process when it cannot.
void writeScriptFile(const QString &path, const QByteArray &body, bool executable = false);

} // namespace testsupport

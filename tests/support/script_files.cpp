/*
 * Writes a script file, making its folder first. It then sets owner-only permissions, adding owner
 * execute only when asked, so group and others get none.
 */
#include "tests/support/script_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

void writeScriptFile(const QString &path, const QByteArray &body, bool executable)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(body);
    file.close();
    auto permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    file.setPermissions(permissions);
}

} // namespace testsupport

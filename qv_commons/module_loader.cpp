#include "qv_commons/module_loader.h"

#include "qv_commons/web_graphics.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace qv {

namespace {
// Code that runs in the launcher: a link out of the folder, a file anyone
// but its owner may change, a file of another user, or one in a folder where
// others may put a file of theirs in its place, could be someone else's code.
QString refusalOf(const QFileInfo &info, const QString &folder)
{
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        const QString home = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
        if (target.isEmpty() || !target.startsWith(home))
            return QStringLiteral("refused: a link to %1, outside %2")
                .arg(QDir::toNativeSeparators(info.symLinkTarget()), QDir::toNativeSeparators(folder));
    }
#ifndef Q_OS_WIN
    // Windows decides with ACLs, which these bits and ids do not show.
    constexpr auto othersWrite = QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.permissions() & othersWrite)
        return QStringLiteral("refused: users other than its owner may change it");
    // Ours, or the system's (a package installs the program as root).
    const uint owner = info.ownerId(); // of the file a link leads to
    if (owner != ::getuid() && owner != 0)
        return QStringLiteral("refused: it belongs to another user (uid %1)").arg(owner);
    for (const QString &home : {folder, QFileInfo(info.canonicalFilePath()).absolutePath()})
        if (QFileInfo(home).permissions() & othersWrite)
            return QStringLiteral("refused: users other than its owner may change the folder %1")
                .arg(QDir::toNativeSeparators(home));
#endif
    return {};
}

QString &chosenFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString moduleFolder()
{
    return chosenFolder().isEmpty() ? QCoreApplication::applicationDirPath() : chosenFolder();
}

void setModuleFolder(const QString &folder)
{
    chosenFolder() = folder;
}

QString moduleFilePath(const QString &folder, const QString &name)
{
#if defined(Q_OS_WIN)
    const QString suffix = QStringLiteral(".dll");
#elif defined(Q_OS_MACOS)
    const QString suffix = QStringLiteral(".dylib");
#else
    const QString suffix = QStringLiteral(".so");
#endif
    return QDir(folder).filePath(name + suffix);
}

QObject *loadModule(const QString &folder, const QString &name, QString *error)
{
    const QString path = moduleFilePath(folder, name);
    auto fail = [&](const QString &why) -> QObject * {
        if (error)
            *error = QStringLiteral("module %1 (%2): %3").arg(name, QDir::toNativeSeparators(path), why);
        return nullptr;
    };
    // A bare name would make the loader search its library paths: only our own file is loaded.
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(QStringLiteral("the file is missing"));
    if (const QString why = refusalOf(info, folder); !why.isEmpty())
        return fail(why);
    // The web engine in the module needs it before its first view.
    shareGraphicsContexts();
    QPluginLoader loader(path);
    QObject *root = loader.instance();
    if (!root)
        return fail(loader.errorString());
    return root;
}

} // namespace qv

#include "qv_commons/module_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace qv {

namespace {
// The web engine, loaded from a module once the application exists, needs the
// shared GL contexts chosen before the application is made (without them it
// crashes at its first view). Every program that can load a module links this
// file, so it is set before main() runs.
void chooseSharedContexts()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
Q_CONSTRUCTOR_FUNCTION(chooseSharedContexts)

// Code that runs in the launcher: a link out of the folder, or a file anyone
// but its owner may change, could be someone else's code.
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
    // Windows decides with ACLs, which these bits do not show.
    if (info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther))
        return QStringLiteral("refused: users other than its owner may change it");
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
    QPluginLoader loader(path);
    QObject *root = loader.instance();
    if (!root)
        return fail(loader.errorString());
    return root;
}

} // namespace qv

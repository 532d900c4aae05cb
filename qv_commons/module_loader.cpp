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
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("the file is missing"));
    QPluginLoader loader(path);
    QObject *root = loader.instance();
    if (!root)
        return fail(loader.errorString());
    return root;
}

} // namespace qv

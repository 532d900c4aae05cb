#include "qv_commons/module_loader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPluginLoader>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// Exported by Qt Gui (what its start-up uses for the shared context).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace qv {

namespace {
// The web engine, which the modules carry, needs one GL context that all its
// views share, made before its first view (without it the first view
// crashes). Qt makes it at start-up when asked by an attribute, but then
// every start loads the system's OpenGL, tens of MiB, even one that never
// shows web content. So it is made here, the way Qt would, once, before the
// first module is loaded.
void shareGraphicsContexts()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    // Set even when it fails, as Qt's start-up does: the web engine then
    // says what it lacks.
    if (!context->create())
        qWarning().noquote() << "No OpenGL context could be made for the web views";
    qt_gl_set_global_share_context(context);
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
}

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
    shareGraphicsContexts();
    QPluginLoader loader(path);
    QObject *root = loader.instance();
    if (!root)
        return fail(loader.errorString());
    return root;
}

} // namespace qv

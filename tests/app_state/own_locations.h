#pragma once
// Files and folders as the app-state tests see them: read and written
// plainly, their mode bits, and the data, config and cache folders of one test.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QStringList>

#include <sys/stat.h>
#include <utility>

namespace apptest {

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The mode bits of a file or folder, as ls shows them.
inline int modeOf(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// The data, config and cache folders of one test: XDG_DATA_HOME,
// XDG_CONFIG_HOME and XDG_CACHE_HOME in `home`, with `vendor` as the
// organisation name (so each is <home>/<XDG name>/<vendor>/<program>).
class OwnLocations
{
public:
    OwnLocations(const QString &home, const QString &vendor) : m_vendor(QCoreApplication::organizationName())
    {
        QCoreApplication::setOrganizationName(vendor);
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            m_env.append({name, qgetenv(name)});
            qputenv(name, QFile::encodeName(QDir(home).filePath(QString::fromLatin1(name))));
        }
        for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::AppConfigLocation,
                                    QStandardPaths::CacheLocation})
            m_folders << QStandardPaths::writableLocation(location);
    }
    ~OwnLocations()
    {
        for (const auto &[name, value] : std::as_const(m_env))
            qputenv(name.constData(), value);
        QCoreApplication::setOrganizationName(m_vendor);
    }
    QStringList folders() const { return m_folders; }

private:
    QString m_vendor;
    QList<std::pair<QByteArray, QByteArray>> m_env;
    QStringList m_folders;
};

} // namespace apptest

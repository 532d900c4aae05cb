#pragma once
// A fresh working folder for one test, so that what logMessage writes lands
// in a day file of a fixed date there. Header only: it needs the launcher,
// which the other fixtures do not.
#include "launcher/custom_code/actions/file_logging.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class DayLogFolder
{
public:
    DayLogFolder() : m_before(QDir::currentPath())
    {
        QDir::setCurrent(m_folder.path());
        file_logging::setRetentionProvider([] { return qint64(1); });
        file_logging::setClock([] { return QDateTime(QDate(2026, 12, 16), QTime(5, 0)); });
    }
    ~DayLogFolder()
    {
        file_logging::setClock({});
        file_logging::setRetentionProvider({});
        QDir::setCurrent(m_before);
    }
    DayLogFolder(const DayLogFolder &) = delete;
    DayLogFolder &operator=(const DayLogFolder &) = delete;

    // The lines of the day file so far; none when nothing was logged.
    QStringList lines() const
    {
        QFile file(QDir(logFolderPath()).filePath(QStringLiteral("2026-12-16.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_folder;
    QString m_before;
};

} // namespace testsupport

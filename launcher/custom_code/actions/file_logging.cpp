#include "launcher/custom_code/actions/file_logging.h"

#include "launcher/app_state.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

std::function<QDateTime()> &clockFunction()
{
    static std::function<QDateTime()> clock;
    return clock;
}

std::function<qint64()> &retentionFunction()
{
    static std::function<qint64()> provider;
    return provider;
}

QDateTime now()
{
    const auto &clock = clockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

qint64 retentionDays()
{
    const auto &provider = retentionFunction();
    return provider ? provider() : QVAppState::instance()->logRetentionDays();
}

void console(const QString &line)
{
    qInfo().noquote() << line;
}

// "yyyy-MM-dd" at the start of the name; whatever follows the day is ignored.
std::optional<QDate> dateFromFileName(const QString &name, QString *error)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})"));
    const auto match = pattern.match(name);
    if (!match.hasMatch()) {
        *error = QStringLiteral("FormatException: Trying to read yyyy-MM-dd from %1").arg(name);
        return std::nullopt;
    }
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid()) {
        *error = QStringLiteral("FormatException: Invalid date in %1").arg(name);
        return std::nullopt;
    }
    return date;
}

} // namespace

namespace file_logging {
void setClock(std::function<QDateTime()> clock) { clockFunction() = std::move(clock); }
void setRetentionProvider(std::function<qint64()> provider) { retentionFunction() = std::move(provider); }
}

QString logFolderPath()
{
    // Forward slashes on every platform; Windows accepts them.
    return QDir::fromNativeSeparators(QDir::currentPath()) + QStringLiteral("/logs");
}

void logMessage(const QString &text)
{
    console(text);
    if (retentionDays() == 0) {
        console(QStringLiteral("Логирование выключено (logRetentionDays = 0)"));
        return;
    }
    if (text.isEmpty()) {
        console(QStringLiteral("Текст для логирования пустой или null"));
        return;
    }
    const QString folder = logFolderPath();
    const QString filePath = folder + QLatin1Char('/') + now().date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
    if (!QFileInfo(folder).isDir()) {
        console(QStringLiteral("Создаём директорию: ") + folder);
        if (!QDir().mkpath(folder)) {
            console(QStringLiteral("Ошибка записи лога: cannot create ") + folder);
            return;
        }
    }
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        console(QStringLiteral("Ошибка записи лога: ") + file.errorString());
        return;
    }
    const QByteArray line = (QLatin1Char('[') + now().time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ") + text + QLatin1Char('\n')).toUtf8();
    // One write per line, so two callers interleave whole lines only.
    if (file.write(line) != line.size())
        console(QStringLiteral("Ошибка записи лога: ") + file.errorString());
    file.close();
}

void clearLogs()
{
    const QString folder = logFolderPath();
    QDir dir(folder);
    if (!dir.exists()) {
        console(QStringLiteral("Папка логов не существует: ") + folder);
        return;
    }
    qint64 retention = retentionDays();
    // Below 1 a negative age limit would delete today's file too.
    if (retention < 1) {
        console(QStringLiteral("logRetentionDays = %1, используем запасное значение: 1 дней").arg(retention));
        retention = 1;
    }
    console(QStringLiteral("clearLogs: текущее значение retentionDays: ") + QString::number(retention));

    const QDate today = now().date();
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (!dir.isReadable()) {
        console(QStringLiteral("Ошибка очистки логов: cannot list ") + folder);
        return;
    }
    for (const QFileInfo &entry : entries) {
        if (!entry.isFile())
            continue;
        QString name = entry.fileName();
        const int at = name.indexOf(QStringLiteral(".log"));
        if (at >= 0)
            name.remove(at, 4);
        QString error;
        const auto date = dateFromFileName(name, &error);
        if (!date) {
            console(QStringLiteral("Ошибка парсинга даты файла или удаления: ") + error);
            continue;
        }
        // Calendar days, so a day-light-saving change never makes a day 23 hours.
        const qint64 age = date->daysTo(today);
        if (age < retention)
            continue;
        const QString path = QDir::fromNativeSeparators(entry.absoluteFilePath());
        console(QStringLiteral("Удаляем старый файл лога: %1 (возраст: %2 дней, retentionDays: %3)").arg(path).arg(age).arg(retention));
        QFile file(path);
        if (!file.remove())
            console(QStringLiteral("Ошибка парсинга даты файла или удаления: ") + file.errorString());
    }
}

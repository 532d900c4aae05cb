#include "launcher/custom_code/actions/file_logging.h"

#include "qv_commons/api_manager.h"
#include "qv_commons/display_text.h"
#include "qv_commons/file_ownership.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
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
    // Until start-up hands in the app state's setting, only the console logs.
    return provider ? provider() : 0;
}

void console(const QString &line)
{
    qInfo().noquote() << line;
}

// Enough for any line of our own; a backend text or a path beyond it is cut.
constexpr qsizetype kMaxLoggedChars = 4096;

bool needsEscape(char16_t c)
{
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
        return true;
    // Line and paragraph separators break lines in editors; the bidi controls
    // make a line read as another text.
    return c == 0x2028 || c == 0x2029 || qv::isBidiControl(c);
}

// Texts from outside (backend answers, manifest paths, script output) go into
// the log too: escaped, so that no text starts a line of its own, and cut, so
// that no text makes a line of megabytes.
QString loggableText(const QString &text)
{
    QString out;
    out.reserve(qMin(text.size(), kMaxLoggedChars) + 16);
    qsizetype i = 0;
    for (; i < text.size() && out.size() < kMaxLoggedChars; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c).append(text.at(++i));
        } else if (c == u'\n') {
            out.append(QLatin1String("\\n"));
        } else if (c == u'\r') {
            out.append(QLatin1String("\\r"));
        } else if (c == u'\t') {
            out.append(QLatin1String("\\t"));
        } else if (needsEscape(c.unicode()) || c.isSurrogate()) {
            out.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
        } else {
            out.append(c);
        }
    }
    if (i < text.size())
        out.append(QStringLiteral("… [cut, %1 characters in all]").arg(text.size()));
    return out;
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

void logMessage(const QString &outsideText)
{
    const QString text = loggableText(outsideText);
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
        // The lines name the device and its hash: for this user only.
        if (!makeOwnerOnlyFolder(folder)) {
            console(QStringLiteral("Ошибка записи лога: cannot create ") + folder);
            return;
        }
    }
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        console(QStringLiteral("Ошибка записи лога: ") + file.errorString());
        return;
    }
    const QByteArray line = (QLatin1Char('[') + now().time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ") + text + QLatin1Char('\n')).toUtf8();
    // One write per line, so two callers interleave whole lines only.
    if (file.write(line) != line.size())
        console(QStringLiteral("Ошибка записи лога: ") + file.errorString());
    file.close();
}

QString answerForLog(const ApiCallResponse &answer, std::optional<qsizetype> items)
{
    if (!answer.response)
        return QStringLiteral("no answer");
    QString text = QStringLiteral("status %1, %2 bytes").arg(answer.statusCode).arg(answer.response->body.size());
    if (!items && answer.jsonBody && answer.jsonBody->isArray())
        items = answer.jsonBody->toArray().size();
    if (items)
        return text + QStringLiteral(", %1 items").arg(*items);
    return answer.jsonBody ? text : text + QStringLiteral(", not JSON");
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
    // Day files of earlier versions were readable by every user.
    restrictToOwner(folder);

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
        if (age < retention) {
            restrictToOwner(entry.absoluteFilePath());
            continue;
        }
        const QString path = QDir::fromNativeSeparators(entry.absoluteFilePath());
        console(QStringLiteral("Удаляем старый файл лога: %1 (возраст: %2 дней, retentionDays: %3)").arg(path).arg(age).arg(retention));
        QFile file(path);
        if (!file.remove())
            console(QStringLiteral("Ошибка парсинга даты файла или удаления: ") + file.errorString());
    }
}

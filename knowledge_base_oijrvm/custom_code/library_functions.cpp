/*
 * Sends log text to a writer the host can install, falling back to the console, reads ISO 8601
 * date-times, and pulls a 32-hex-digit id out of a link.
 */
#include "knowledge_base_oijrvm/custom_code/library_functions.h"

#include <QDebug>
#include <QRegularExpression>

namespace knowledge_base_oijrvm {

namespace {

std::function<void(const QString &)> &logWriter()
{
    // A function-local static, so the writer exists before setLogWriter is first called; until
    // then, or after an empty writer is set, logMessage prints through qInfo.
    static std::function<void(const QString &)> writer;
    return writer;
}

} // namespace

void logMessage(const QString &text)
{
    if (logWriter())
        logWriter()(text);
    else
        qInfo().noquote() << text;
}

void setLogWriter(std::function<void(const QString &)> writer)
{
    logWriter() = std::move(writer);
}

std::optional<QDateTime> getDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!parsed.isValid()) {
        qInfo().noquote() << "Error on het date time " + text;
        return std::nullopt;
    }
    return parsed;
}

std::optional<QString> getNotionPageID(const QString &url)
{
    qInfo().noquote() << "getNotionPageID " + url;
    // The lookahead makes the digits end the link or a path part: 33 hex digits before "?" yield
    // their last 32, while 32 digits followed by a letter such as "g" match nothing there.
    static const QRegularExpression re(QStringLiteral("([a-fA-F0-9]{32})(?=$|[/?#])"));
    const QRegularExpressionMatch match = re.match(url.trimmed());
    std::optional<QString> id;
    if (match.hasMatch())
        id = match.captured(1);
    qInfo().noquote() << "pageID " + id.value_or(QStringLiteral("null"));
    return id;
}

} // namespace knowledge_base_oijrvm

/*
 * Reads hardware serials (product UUID, baseboard serial and the serial of disk 0) through Windows
 * console tools. Each query first runs its CIM command in pwsh, then in Windows PowerShell, and
 * only then falls back to wmic with the alias and property. All tool runs share one time limit,
 * held in an atomic so it may be set from any thread, and a run that overstays it is killed.
 * Output is cleaned of BOMs, non-breaking spaces and NULs, and placeholder values are dropped, so
 * an empty result means no real value was found.
 */
#include "launcher/custom_code/platform/shell_hardware_query.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <atomic>

namespace shell_hardware_query {

namespace {

// The limit applies separately to starting and to finishing, so one run can take up to twice the
// limit plus one more second after the kill.
std::atomic<int> g_timeLimitMs{defaultTimeLimitMs};

struct RunResult
{
    QString output;
    QString error;  // empty when the program ran to its end
};

RunResult runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // With input from the null device, a tool that reads its input gets end of file at once
    // instead of waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(g_timeLimitMs))
        return {{}, process.errorString()};
    // On timeout the process is killed and given one second to be reaped before the error is
    // returned; partial output is discarded.
    if (!process.waitForFinished(g_timeLimitMs)) {
        process.kill();
        process.waitForFinished(1000);
        return {{}, QStringLiteral("no answer within %1 ms").arg(g_timeLimitMs.load())};
    }
    // Console tools write in the system's code page.
    QStringDecoder decoder(QStringDecoder::System);
    return {decoder.decode(process.readAllStandardOutput()), {}};
}

} // namespace

Query uuidQuery()
{
    return {QStringLiteral("Get-CimInstance Win32_ComputerSystemProduct | Select -ExpandProperty UUID"),
            QStringLiteral("csproduct"), QStringLiteral("UUID")};
}

Query baseboardQuery()
{
    return {QStringLiteral("Get-CimInstance Win32_BaseBoard | Select -ExpandProperty SerialNumber"),
            QStringLiteral("baseboard"), QStringLiteral("SerialNumber")};
}

Query diskDriveQuery()
{
    return {QStringLiteral("Get-CimInstance Win32_DiskDrive -Filter \"Index=0\" | Select-Object -ExpandProperty SerialNumber"),
            QStringLiteral("diskdrive where index=0"), QStringLiteral("SerialNumber")};
}

void setTimeLimit(int ms) { g_timeLimitMs = ms; }
int timeLimit() { return g_timeLimitMs; }

QString cleanOutput(QString text)
{
    text.remove(QChar(0xFEFF));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    text.remove(QChar(0));
    return text;
}

// Lines are compared lower-cased, so "Default String" and "DEFAULT STRING" both count as
// placeholders; lines made only of -, =, . or _, such as the rule under a table heading, are
// rejected too.
bool isMeaningfulLine(const QString &line)
{
    static const QStringList placeholders{
        QStringLiteral("default string"), QStringLiteral("to be filled by o.e.m."),
        QStringLiteral("to be filled by oem"), QStringLiteral("system serial number"),
        QStringLiteral("not specified"), QStringLiteral("not available"), QStringLiteral("none"),
        QStringLiteral("null"), QStringLiteral("0"), QStringLiteral("00000000"),
        QStringLiteral("00000000-0000-0000-0000-000000000000"),
        QStringLiteral("ffffffff-ffff-ffff-ffff-ffffffffffff"), QStringLiteral("<нет>")};
    static const QRegularExpression onlyFiller(QStringLiteral("^[\\-=._]+$"));
    if (line.isEmpty())
        return false;
    if (placeholders.contains(line.toLower()))
        return false;
    return !onlyFiller.match(line).hasMatch();
}

QString runWmic(const QString &alias, const QString &property, QString *error)
{
    // The alias is split on spaces, so "diskdrive where index=0" becomes three arguments ahead of
    // "get SerialNumber /format:value".
    QStringList arguments = alias.split(QLatin1Char(' '));
    arguments << QStringLiteral("get") << property << QStringLiteral("/format:value");
    const RunResult run = runTool(QStringLiteral("wmic"), arguments);
    if (!run.error.isEmpty()) {
        *error = run.error;
        return {};
    }
    const QString text = cleanOutput(run.output).trimmed();
    // /format:value prints "Property=Value" lines, and the first matching line supplies the value;
    // a trailing carriage return caught by (.+) goes with trimmed, so "SerialNumber=ABC123\r"
    // yields "ABC123".
    const QRegularExpression pattern(QRegularExpression::escape(property) + QStringLiteral("\\s*=\\s*(.+)$"),
                                     QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(text);
    const QString value = match.hasMatch() ? match.captured(1).trimmed() : QString();
    return isMeaningfulLine(value) ? value : QString();
}

QString getSerialWithFallback(const Query &query, const IdentityLog &log)
{
    static const QRegularExpression lineEnd(QStringLiteral("\\r?\\n"));
    // The first meaningful trimmed line wins; a shell that ran but printed only placeholders moves
    // on to the next one without any log entry.
    for (const QString shell : {QStringLiteral("pwsh"), QStringLiteral("powershell")}) {
        const RunResult run = runTool(shell, {QStringLiteral("-NoProfile"), QStringLiteral("-Command"), query.command});
        if (!run.error.isEmpty()) {
            log(shell + QStringLiteral(" error: ") + run.error);
            continue;
        }
        for (const QString &line : cleanOutput(run.output).split(lineEnd)) {
            const QString trimmed = line.trimmed();
            if (isMeaningfulLine(trimmed))
                return trimmed;
        }
    }
    // wmic is tried whenever neither shell produced a meaningful line, and its result, empty or
    // not, is returned as it is.
    QString error;
    const QString value = runWmic(query.alias, query.property, &error);
    if (!error.isEmpty())
        log(QStringLiteral("wmic fallback error: ") + error);
    return value;
}

} // namespace shell_hardware_query

// Each of these three calls blocks the calling thread for up to three tool runs, two shells and
// then wmic.
QString ShellHardwareValues::productUuid(const IdentityLog &log)
{
    return shell_hardware_query::getSerialWithFallback(shell_hardware_query::uuidQuery(), log);
}

QString ShellHardwareValues::baseboardSerial(const IdentityLog &log)
{
    return shell_hardware_query::getSerialWithFallback(shell_hardware_query::baseboardQuery(), log);
}

QString ShellHardwareValues::diskSerial(const IdentityLog &log)
{
    return shell_hardware_query::getSerialWithFallback(shell_hardware_query::diskDriveQuery(), log);
}

#include "launcher/custom_code/platform/process_platform.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

#include <windows.h>

namespace process_platform {

namespace {

// cmd.exe reads its command line itself: inside quotes & | < > are plain, but
// % and ! still expand and a quote ends the quoting, so such text is refused.
bool isSafeForCmd(const QString &text)
{
    for (const QChar c : text) {
        if (c == u'"' || c == u'%' || c == u'!' || c == u'\r' || c == u'\n' || c == u'\0')
            return false;
    }
    return true;
}

// Quoted only where cmd would otherwise split or interpret it, so a script
// that compares %1 with a plain word keeps working.
QString cmdArgument(const QString &text)
{
    static const QString special = QStringLiteral(" \t&|<>^(),;=");
    bool needsQuotes = text.isEmpty();
    for (const QChar c : text)
        needsQuotes = needsQuotes || special.contains(c);
    return needsQuotes ? u'"' + text + u'"' : text;
}

QString systemProgram(const QString &fileName)
{
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    return QDir(QString::fromWCharArray(buffer, int(length))).filePath(fileName);
}

QString commandInterpreter()
{
    const QString comSpec = qEnvironmentVariable("ComSpec");
    if (!comSpec.isEmpty())
        return comSpec;
    return systemProgram(QStringLiteral("cmd.exe"));
}

} // namespace

bool prepareProcess(QProcess &process, const QString &path, const QStringList &arguments,
                    QString *error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("bat") && suffix != QLatin1String("cmd")) {
        process.setProgram(path);
        process.setArguments(arguments);
        return true;
    }
    QStringList parts{u'"' + QDir::toNativeSeparators(path) + u'"'};
    if (!isSafeForCmd(path)) {
        *error = QStringLiteral("the batch file path holds a character cmd.exe would interpret: ") + path;
        return false;
    }
    for (const QString &argument : arguments) {
        if (!isSafeForCmd(argument)) {
            *error = QStringLiteral("a batch file argument holds a character cmd.exe would interpret: ")
                + argument;
            return false;
        }
        parts << cmdArgument(argument);
    }
    // /s strips exactly the outer pair of quotes, /d skips AutoRun, /v:off
    // keeps ! literal.
    process.setProgram(commandInterpreter());
    process.setArguments({});
    process.setNativeArguments(QStringLiteral("/d /v:off /s /c \"") + parts.join(u' ') + u'"');
    return true;
}

void stopProgram(QProcess &process, bool force)
{
    if (process.state() == QProcess::NotRunning)
        return;
    if (!force) {
        // WM_CLOSE to the program's windows; a console script ignores it and
        // is ended when the grace is over.
        process.terminate();
        return;
    }
    // cmd.exe dies alone under TerminateProcess; taskkill /T also ends the
    // programs the script started.
    QProcess::execute(systemProgram(QStringLiteral("taskkill.exe")),
                      {QStringLiteral("/T"), QStringLiteral("/F"), QStringLiteral("/PID"),
                       QString::number(process.processId())});
    process.kill();
}

void stopLeftovers(qint64)
{
    // Windows keeps no tree of a process that has gone, and its id may be
    // someone else's by now: what it left is not reached from here.
}

namespace {

// A legacy code page (866, 1251, 936 ...). A double-byte lead byte at the end
// of a chunk waits for the next chunk.
class CodePageDecoder final : public ConsoleOutputDecoder
{
public:
    explicit CodePageDecoder(UINT codePage) : m_codePage(codePage) {}

    QString decode(QByteArrayView bytes) override
    {
        m_pending.append(bytes.data(), bytes.size());
        qsizetype complete = 0;
        for (qsizetype i = 0; i < m_pending.size();) {
            const qsizetype step = IsDBCSLeadByteEx(m_codePage, BYTE(m_pending[i])) ? 2 : 1;
            if (i + step > m_pending.size())
                break;
            i += step;
            complete = i;
        }
        if (complete == 0)
            return {};
        const int wide = MultiByteToWideChar(m_codePage, 0, m_pending.constData(), int(complete),
                                             nullptr, 0);
        QString text(wide, Qt::Uninitialized);
        MultiByteToWideChar(m_codePage, 0, m_pending.constData(), int(complete),
                            reinterpret_cast<wchar_t *>(text.data()), wide);
        m_pending.remove(0, complete);
        return text;
    }

private:
    UINT m_codePage;
    QByteArray m_pending;
};

} // namespace

std::unique_ptr<ConsoleOutputDecoder> newConsoleOutputDecoder()
{
    // A GUI program has no console of its own; the children then write in the
    // OEM code page.
    UINT codePage = GetConsoleOutputCP();
    if (codePage == 0)
        codePage = GetOEMCP();
    if (codePage == CP_UTF8)
        return std::make_unique<Utf8ConsoleOutputDecoder>();
    return std::make_unique<CodePageDecoder>(codePage);
}

} // namespace process_platform

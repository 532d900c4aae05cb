#pragma once
// How a program of a game version is started and how its console output is
// read on this platform: batch files need the command interpreter on Windows,
// and console output there comes in the console's code page.
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <memory>

class QProcess;

namespace process_platform {

// Sets program and arguments of `process` so that it runs `path` with
// `arguments`, each argument handed over as it is (never through a command
// line assembled from text). Gives false with `error` set when it cannot be
// run safely that way.
bool prepareProcess(QProcess &process, const QString &path, const QStringList &arguments,
                    QString *error);

// Asks the running program of `process`, and the programs it started, to
// end; with `force` they are ended at once.
void stopProgram(QProcess &process, bool force);
// Ends at once what the stopped program with id `pid` started and left
// running when it ended.
void stopLeftovers(qint64 pid);

// Turns console output into text across chunk boundaries; bytes that do not
// decode become U+FFFD, so one bad byte never loses the rest of the output.
class ConsoleOutputDecoder
{
public:
    virtual ~ConsoleOutputDecoder() = default;
    virtual QString decode(QByteArrayView bytes) = 0;
};

// UTF-8 output, the console's encoding on Linux and on a UTF-8 Windows console.
class Utf8ConsoleOutputDecoder final : public ConsoleOutputDecoder
{
public:
    QString decode(QByteArrayView bytes) override { return m_decoder.decode(bytes); }

private:
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};

std::unique_ptr<ConsoleOutputDecoder> newConsoleOutputDecoder();

} // namespace process_platform

#pragma once
// The one run of a version's install script at a time, for the whole program:
// the script outlives the dialog that started it, its outcome is reported
// even when that dialog is closed, and a dialog opened meanwhile shows it.
#include <QObject>
#include <QString>
#include <optional>

struct ProcessResult;

// What the runs gave, as the dialog shows it: the texts of the current run
// and the end of the last one.
struct InstallScriptResult
{
    // The latest text the run received (output, or the reason it did not start).
    std::optional<QString> lastOutputLine;
    // Every text of the run, joined with nothing between them.
    QString outputLog;
    // None while a run goes and before the first one ended.
    std::optional<bool> succeeded;
    int exitCode = 0;
};

class InstallScriptRun : public QObject
{
    Q_OBJECT
public:
    static InstallScriptRun *instance();

    // Starts `scriptPath` with no arguments; false (and nothing runs) while
    // another run is going.
    bool start(const QString &scriptPath);

    bool isRunning() const { return m_running; }
    // Counts the runs started; a dialog follows the run it started or joined.
    int runId() const { return m_runId; }
    const InstallScriptResult &result() const { return m_result; }

signals:
    void changed();

private:
    using QObject::QObject;
    void onOutput(const QString &text);
    void onFinished(const ProcessResult &result);
    void receive(const QString &text);

    bool m_running = false;
    int m_runId = 0;
    InstallScriptResult m_result;
};

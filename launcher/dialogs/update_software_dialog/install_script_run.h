#pragma once
// The one run of a version's install script at a time, for the whole program:
// the script outlives the dialog that started it, its outcome is reported
// even when that dialog is closed, and a dialog opened meanwhile shows it.
#include <QObject>
#include <QString>
#include <optional>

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
    std::optional<QString> lastOutputLine() const { return m_lastOutputLine; }
    QString outputLog() const { return m_outputLog; }
    std::optional<bool> succeeded() const { return m_succeeded; }
    int exitCode() const { return m_exitCode; }

signals:
    void changed();

private:
    using QObject::QObject;
    void onOutput(const QString &text);
    void onError(const QString &text);
    void onFinished(int exitCode);

    bool m_running = false;
    int m_runId = 0;
    std::optional<QString> m_lastOutputLine;
    QString m_outputLog;
    std::optional<bool> m_succeeded;
    int m_exitCode = 0;
};

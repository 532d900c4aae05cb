/*
 * Runs a version's install script as a single program-wide job and keeps its output and outcome in
 * an InstallScriptResult, which dialogs read after each changed() signal. start() resets the
 * result and bumps the run counter. ProcessJob output is logged and stored as it arrives, and
 * onFinished fixes the outcome and shows one alert. The run counter lets a delayed update tell
 * whether its run is still the latest.
 */
#include "launcher/custom_code/actions/install_script_run.h"

#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/process_job.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/quorvin/localizations.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {
QString failureTitle()
{
    // Picks the text for the current language from these per-language pairs through
    // QVLocalizations.
    return QVLocalizations::of().getVariableText(
        {{"en", QStringLiteral("Failed")}, {"ru", QStringLiteral("Провал")}, {"es", QStringLiteral("Fallido")},
         {"de", QStringLiteral("Fehlgeschlagen")}, {"zh_Hans", QStringLiteral("失败")}, {"pt", QStringLiteral("Falha")}});
}

QString failureText()
{
    return QVLocalizations::of().getVariableText(
        {{"en", QStringLiteral("The update is failed..")}, {"ru", QStringLiteral("Обновление завершилось неуспешно..")},
         {"es", QStringLiteral("La actualización falló.")}, {"de", QStringLiteral("Das Update ist fehlgeschlagen.")},
         {"zh_Hans", QStringLiteral("更新失败。")}, {"pt", QStringLiteral("A atualização falhou.")}});
}
} // namespace

InstallScriptRun *InstallScriptRun::instance()
{
    // Parented to the application: the script's answers need a context that
    // lives as long as the program, not as long as a dialog.
    static QPointer<InstallScriptRun> run;
    // QPointer turns null if the object is ever deleted, and the next call then makes a new one.
    if (!run)
        run = new InstallScriptRun(QCoreApplication::instance());
    return run;
}

bool InstallScriptRun::start(const QString &scriptPath)
{
    if (m_running)
        return false;
    m_running = true;
    // The result is cleared and changed is emitted before the job exists, so a dialog shows an
    // empty run at once. exitCode keeps the previous run's value until this run ends.
    ++m_runId;
    m_result.lastOutputLine.reset();
    m_result.outputLog.clear();
    m_result.succeeded.reset();
    emit changed();
    // Not a child of the run: the script is left running when the program quits.
    auto *job = new ProcessJob(ProcessInput{scriptPath, QString(), QString()});
    // The job reports its output and its end to this object. By the job base's rules it deletes
    // itself after finished.
    connect(job, &ProcessJob::output, this, &InstallScriptRun::onOutput);
    connect(job, &ProcessJob::finished, this, &InstallScriptRun::onFinished);
    job->start();
    return true;
}

void InstallScriptRun::onOutput(const QString &text)
{
    logMessage(QStringLiteral("Update software output: ") + text);
    receive(text);
}

void InstallScriptRun::receive(const QString &text)
{
    m_result.lastOutputLine = text;
    // Texts are appended as they arrive, with nothing between them.
    m_result.outputLog += text;
    emit changed();
}

void InstallScriptRun::onFinished(const ProcessResult &result)
{
    if (!result.error.isEmpty()) {
        logMessage(QStringLiteral("Update software error: ") + result.error);
        // A start failure's text goes through receive, so it becomes lastOutputLine and the alert
        // below can show it.
        receive(result.error);
    }
    const int exitCode = result.exitCode;
    // m_running is cleared before changed and the alert, so a dialog reacting to either can
    // already start the next run.
    m_running = false;
    m_result.exitCode = exitCode;
    m_result.succeeded = exitCode == 0;
    emit changed();

    if (exitCode == -1) {
        // The reason the script did not start, or the generic text when the
        // run gave none (a crash without output).
        const QString reason = m_result.lastOutputLine.value_or(QString());
        // lastOutputLine can also be the last output of a run that crashed, and that line is then
        // shown as the reason.
        showOkPlatformAlert(failureTitle(), reason.isEmpty() ? failureText() : reason);
    } else if (exitCode == 0) {
        showOkPlatformAlert(QVLocalizations::of().getVariableText({{"en", QStringLiteral("Success")},
                                                                   {"ru", QStringLiteral("Успешно")},
                                                                   {"es", QStringLiteral("Éxito")},
                                                                   {"de", QStringLiteral("Erfolg")},
                                                                   {"zh_Hans", QStringLiteral("成功")},
                                                                   {"pt", QStringLiteral("Sucesso")}}),
                            QVLocalizations::of().getVariableText(
                                {{"en", QStringLiteral("The update is successfully finished!")},
                                 {"ru", QStringLiteral("Обновление успешно завершено!")},
                                 {"es", QStringLiteral("¡La actualización se completó con éxito!")},
                                 {"de", QStringLiteral("Das Update ist erfolgreich abgeschlossen!")},
                                 {"zh_Hans", QStringLiteral("更新已成功完成！")},
                                 {"pt", QStringLiteral("A atualização foi concluída com sucesso!")}}));
    } else {
        showOkPlatformAlert(failureTitle(), failureText());
        // The alert comes first. After 100 ms the last line becomes "Failed..", unless a new run
        // started meanwhile (the id moved on) or a run is going.
        const int run = m_runId;
        QTimer::singleShot(100, this, [this, run] {
            if (run != m_runId || m_running)
                return;
            m_result.lastOutputLine = QStringLiteral("Failed..");
            emit changed();
        });
    }
}

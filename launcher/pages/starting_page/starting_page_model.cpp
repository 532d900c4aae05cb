/*
 * Implements the model's two sign-in calls and its shared texts. processPinCode and
 * processLauncherCode each carry shared_from_this into their answer callbacks and sort the answer
 * into success, refusal (isRefusal) or no answer. They then write errorText, isLoading and the app
 * state's PIN and failure count, and call done last on every branch. noAnswerText, noIdentityText
 * and errorTitle supply the alert and error-line texts. periods() holds the one timer-period
 * record that every model shares.
 */
#include "launcher/pages/starting_page/starting_page_model.h"

#include "launcher/actions/data_action_support.h"
#include "launcher/app_state.h"
#include "launcher/backend/api_requests/api_calls.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/actions/stable_device_id.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/nav/nav.h"


StartingPageModel::Periods &StartingPageModel::periods()
{
    // A function-local static, built on first call and shared by every model and page, so a test's
    // change stays in effect for all later pages.
    static Periods p;
    return p;
}

QString StartingPageModel::errorTitle()
{
    return QVLocalizations::of().getVariableText({
        {"en", QStringLiteral("Error")},
        {"ru", QStringLiteral("Ошибка")},
        {"es", QStringLiteral("Error")},
        {"de", QStringLiteral("Fehler")},
        {"zh_Hans", QStringLiteral("错误")},
        {"pt", QStringLiteral("Erro")},
    });
}

QString StartingPageModel::noAnswerText(const ApiCallResponse &answer)
{
    const QVLocalizations loc = QVLocalizations::of();
    // A status of zero or less, or a succeeded answer (for a PIN, a 200 whose body held no game
    // server), gets the plain text. Any other status is named: for example, 503 goes into the
    // second text's %1.
    if (answer.statusCode <= 0 || answer.succeeded())
        return loc.getText(QStringLiteral("k7rq2nwa"));
    return loc.getText(QStringLiteral("s5vd9hxe")).arg(answer.statusCode);
}

bool StartingPageModel::isRefusal(const ApiCallResponse &answer)
{
    const int status = answer.statusCode;
    // Only 4xx codes other than 408 and 429 can be refusals. For example, a 403 carrying an error
    // member is one, a 404 whose body lacks it is not, and a 500 never is.
    if (status < 400 || status > 499 || status == 408 || status == 429)
        return false;
    // A gateway's or proxy's own 4xx page has no such member.
    return CheckPinCodeCall::error(answer.body()).has_value();
}

QString StartingPageModel::noIdentityText()
{
    return QVLocalizations::of().getVariableText({
        {"en", QStringLiteral("The identity of this PC could not be read, so it cannot be paired. Please, restart the "
                              "launcher or contact support.")},
        {"ru", QStringLiteral("Не удалось определить идентификатор этого ПК, поэтому его нельзя привязать. Пожалуйста, "
                              "перезапустите лаунчер или обратитесь в поддержку.")},
        {"es", QStringLiteral("No se pudo leer la identidad de este PC, por lo que no se puede vincular. Por favor, "
                              "reinicie el lanzador o contacte con soporte.")},
        {"de", QStringLiteral("Die Kennung dieses PCs konnte nicht gelesen werden, daher kann er nicht gekoppelt "
                              "werden. Bitte starten Sie den Launcher neu oder wenden Sie sich an den Support.")},
        {"zh_Hans", QStringLiteral("无法读取此电脑的标识，因此无法配对。请重新启动启动器或联系技术支持。")},
        {"pt", QStringLiteral("Não foi possível ler a identidade deste PC, por isso ele não pode ser emparelhado. Por "
                              "favor, reinicie o launcher ou contate o suporte.")},
    });
}

void StartingPageModel::processPinCode(const QString &pin, std::function<void()> done, bool quiet)
{
    // shared_from_this requires the model to be owned by a std::shared_ptr already; otherwise it
    // throws std::bad_weak_ptr.
    auto self = shared_from_this();
    ServiceAPIFunctionsGroup::checkPinCodeCall.call(
        pin, data_actions::actionContext(), [self, pin, done, quiet](const ApiCallResponse &answer) {
            QVAppState *app = QVAppState::instance();
            // The body is searched for a game server only on status 200. Any other status, or a
            // 200 without a server, falls to the refusal test and then to the no-answer branch.
            const auto server = answer.statusCode == 200 ? CheckPinCodeCall::gameServer(answer.body()) : std::nullopt;
            if (server) {
                self->isLoading = false;
                self->errorText.reset();
                logMessage(QStringLiteral("Set pin-code"));
                // The server and zone code are stored before the PIN, and the failure count goes
                // back to 0, so three fresh refusals are needed before finishPress locks the form
                // again.
                app->gameServer = *server;
                app->setGameZoneCode(server->gameZoneCode());
                app->isDataLoading = true;
                app->setPinCode(pin);
                app->setPinCodeErrorsCount(0);
            } else if (isRefusal(answer)) {
                // A refusal keeps the backend's text as the error line, clears the stored PIN so
                // reloadDevices will not retry it, and adds one to the failure count. This branch
                // never alerts, even when not quiet.
                self->errorText = CheckPinCodeCall::error(answer.body());
                self->isLoading = false;
                logMessage(QStringLiteral("Reset pin-code"));
                app->setPinCode(QString());
                app->setPinCodeErrorsCount(app->pinCodeErrorsCount() + 1);
            } else {
                // The PIN is kept for the next try and nothing is counted.
                self->isLoading = false;
                // The status is logged as it stands. Skipping the alert when quiet leaves only the
                // error line for an unattended start.
                logMessage(QStringLiteral("Pin-code check: no answer (status %1)").arg(answer.statusCode));
                self->errorText = noAnswerText(answer);
                if (!quiet)
                    showOkPlatformAlert(errorTitle(), *self->errorText);
            }
            if (done)
                done();
        });
}

void StartingPageModel::processLauncherCode(QWidget *context, std::function<void()> done)
{
    Q_UNUSED(context);
    auto self = shared_from_this();
    // The code is read now, before the asynchronous id lookup, so later edits to the field do not
    // change what is sent. Without a field the code is empty.
    const QString code = activationCodeTextFieldTextController ? activationCodeTextFieldTextController->text()
                                                               : QString();
    getStableDeviceIDAsync(data_actions::actionContext(), [self, code, done](const std::optional<QString> &id) {
        if (!stable_device_id::looksValid(id)) {
            // Every PC without an identifier would pair as the same "null".
            logMessage(QStringLiteral("Pairing: the stable device identifier could not be read"));
            // Without a usable id nothing is sent: the error line and an alert are set, loading
            // ends, and done still runs.
            self->errorText = noIdentityText();
            showOkPlatformAlert(errorTitle(), *self->errorText);
            self->isLoading = false;
            if (done)
                done();
            return;
        }
        ServiceAPIFunctionsGroup::registerDeviceCall.call(
            code, id, data_actions::actionContext(), [self, done](const ApiCallResponse &answer) {
                // The answer is logged only when it carries a response.
                if (answer.response)
                    logMessage(QStringLiteral("Pairing answer: ") + answerForLog(answer));
                QVAppState *app = QVAppState::instance();
                if (answer.statusCode == 200) {
                    self->isLoading = false;
                    // Success leaves errorText as it was and reopens the starting page by name.
                    goNamed(QStringLiteral("StartingPage"), {});
                } else if (isRefusal(answer)) {
                    // A refusal without readable error text yields an empty string, which is
                    // logged, alerted and shown as is. Unlike a PIN refusal, it alerts, and it
                    // leaves any stored PIN alone.
                    const QString error = RegisterDeviceCall::error(answer.body()).value_or(QString());
                    logMessage(error);
                    showOkPlatformAlert(errorTitle(), error);
                    app->setPinCodeErrorsCount(app->pinCodeErrorsCount() + 1);
                    self->errorText = error;
                    self->isLoading = false;
                } else {
                    logMessage(QStringLiteral("Pairing: no answer (status %1)").arg(answer.statusCode));
                    self->errorText = noAnswerText(answer);
                    showOkPlatformAlert(errorTitle(), *self->errorText);
                    self->isLoading = false;
                }
                if (done)
                    done();
            });
    });
}

void StartingPageModel::dispose()
{
    // Either timer may still be null here, since they exist only once the page's startTimers has
    // run.
    if (refreshTimer)
        refreshTimer->cancel();
    if (lockCountdownTimer)
        lockCountdownTimer->cancel();
}

#pragma once
// The model of the starting page: its transient state, its two timers, the
// code field, and the two sign-in operations (a zone's PIN, a pairing code).
#include "launcher/backend/schema/structs/device_struct.h"
#include "launcher/quorvin/instant_timer.h"
#include "qv_commons/api_manager.h"
#include "qv_commons/quorvin_model.h"

#include <QLineEdit>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Answers keep the model alive: the app-state steps of a sign-in run even
// when the page has gone meanwhile.
class StartingPageModel : public QuorvinModel, public std::enable_shared_from_this<StartingPageModel>
{
public:
    bool isLoading = true;
    bool isVideoShown = false;
    std::optional<DeviceStruct> hoveredZone;
    bool isRefreshing = false;
    // The error line under the code form.
    std::optional<QString> errorText;
    std::unique_ptr<InstantTimer> refreshTimer;
    std::unique_ptr<InstantTimer> lockCountdownTimer;
    bool isTelegramHovered = false;
    bool isWhatsAppHovered = false;
    bool isVkHovered = false;
    // The code field is its own focus node and text controller.
    QPointer<QLineEdit> activationCodeTextFieldTextController;
    QString activationCodeTextFieldMask = QStringLiteral("######");

    // Whether a failed sign-in answer is the backend refusing the code: a 4xx
    // carrying its "error" text. A 5xx, a 408 or 429, a proxy's page or no
    // answer at all says nothing about the code, so it must not sign the PC
    // out or count towards the lock-out.
    static bool isRefusal(const ApiCallResponse &answer);

    // Checks a zone's PIN: on success the game server, zone code and PIN are
    // stored and the count reset; a refusal clears the PIN and counts; no
    // answer (or no game server in it) signs nothing in and counts nothing;
    // it is alerted unless `quiet` (the check of a stored PIN at start and
    // its retries: nobody may be there to close a box).
    void processPinCode(const QString &pin, std::function<void()> done, bool quiet = false);
    // Pairs this PC with the zones of the field's code, by its raw stable id;
    // on success the starting page opens again; a refusal alerts and counts;
    // no answer alerts and counts nothing.
    void processLauncherCode(QWidget *context, std::function<void()> done);

    void initState(QWidget *context) override { Q_UNUSED(context); }
    void dispose() override;

    // The refresh and countdown periods (tests shorten them).
    struct Periods
    {
        std::chrono::milliseconds refresh{60000};
        std::chrono::milliseconds countdown{1000};
    };
    static Periods &periods();

    // The texts of the form's own failures, in the current language; the
    // no-answer text names the status when the server did answer.
    static QString noAnswerText(const ApiCallResponse &answer = ApiCallResponse::failed());
    static QString noIdentityText();
    static QString errorTitle();
};

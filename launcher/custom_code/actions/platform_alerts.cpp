/*
 * Routes every alert through ask: a responder set by tests answers it, otherwise a platform
 * message box, made on the first real alert, shows it and is kept for the rest of the run.
 */
#include "launcher/custom_code/actions/platform_alerts.h"

#include "launcher/custom_code/platform/message_box_platform.h"

#include <memory>

namespace {
PlatformAlertResponder &responder()
{
    // A function-local static, so the responder exists before the first alert or setter call,
    // whatever the start-up order.
    static PlatformAlertResponder instance;
    return instance;
}

PlatformAlertAnswer ask(PlatformAlertKind kind, const QString &title, const QString &text)
{
    if (responder())
        return responder()(kind, title, text);
    static std::unique_ptr<MessageBoxPlatform> platform(createPlatformMessageBox());
    return platform->show(kind, title, text);
}
} // namespace

void setPlatformAlertResponder(PlatformAlertResponder value)
{
    responder() = std::move(value);
}

void showOkPlatformAlert(const QString &title, const QString &text)
{
    ask(PlatformAlertKind::Ok, title, text);
}

bool showOkCancelDialogue(const QString &title, const QString &text)
{
    return ask(PlatformAlertKind::OkCancel, title, text) == PlatformAlertAnswer::Ok;
}

bool showDeleteDialogue(const QString &title, const QString &text)
{
    return ask(PlatformAlertKind::Delete, title, text) == PlatformAlertAnswer::Yes;
}

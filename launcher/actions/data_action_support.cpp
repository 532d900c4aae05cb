/*
 * Shared pieces for the data actions: a context object parented to the application, the calling
 * screen's language code, and a wrapper that drops a callback once its screen is destroyed.
 */
#include "launcher/actions/data_action_support.h"

#include "launcher/quorvin/localizations.h"

#include <QCoreApplication>

namespace data_actions {

QObject *actionContext()
{
    // The context is made again if it was deleted; until then the same object is returned, so
    // replies bound to it outlive any screen.
    static QPointer<QObject> context;
    if (!context)
        context = new QObject(QCoreApplication::instance());
    return context;
}

QString languageOf(const QWidget *context)
{
    return QVLocalizations::of(context).languageCode();
}

std::function<void()> guarded(QWidget *context, std::function<void()> done)
{
    QPointer<QWidget> screen(context);
    // With no screen given, the callback always runs; only a screen that existed and was then
    // destroyed suppresses it.
    const bool hadScreen = context != nullptr;
    return [screen, hadScreen, done = std::move(done)]() {
        if (done && (!hadScreen || screen))
            done();
    };
}

} // namespace data_actions

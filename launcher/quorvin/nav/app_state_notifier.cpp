/*
 * One notifier, made on the first call with no parent; stopShowingSplashImage emits changed on
 * every call, even when the flag is already false.
 */
#include "launcher/quorvin/nav/app_state_notifier.h"

AppStateNotifier *AppStateNotifier::instance()
{
    static AppStateNotifier *notifier = new AppStateNotifier;
    return notifier;
}

void AppStateNotifier::stopShowingSplashImage()
{
    showSplashImage = false;
    emit changed();
}

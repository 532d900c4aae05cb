/*
 * Sets up and tears down the page's rail model, and implements the wait behind the refresh button:
 * done runs once, when the held request has answered and the minimum time is up, or when the
 * maximum time runs out.
 */
#include "launcher/pages/news_page/news_page_model.h"

#include "launcher/widgets/side_nav/side_nav_model.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

void NewsPageModel::initState(QWidget *context)
{
    Q_UNUSED(context);
    sideNavModel = std::make_shared<SideNavModel>();
}

void NewsPageModel::dispose()
{
    if (sideNavModel)
        sideNavModel->dispose();
}

void NewsPageModel::waitForApiRequestCompleted(QObject *context, std::function<void()> done)
{
    struct Wait
    {
        QElapsedTimer clock;
        bool finished = false;
        std::function<void()> done;
    };
    auto wait = std::make_shared<Wait>();
    wait->clock.start();
    wait->done = std::move(done);
    const auto finish = [wait] {
        // Both timers and the answer's signal can reach this; the flag makes every later caller do
        // nothing.
        if (wait->finished)
            return;
        wait->finished = true;
        if (wait->done)
            wait->done();
    };
    // The request waited for is the one held now; a later one does not count.
    const QPointer<NewsRequest> request = apiRequestCompleter.get();
    const auto finishWhenAnswered = [wait, request, finish] {
        if (request && request->isCompleted() && wait->clock.elapsed() >= kMinimumWaitMs)
            finish();
    };
    if (request)
        QObject::connect(request, &NewsRequest::completed, context, [wait, context, finishWhenAnswered] {
            // An answer at 300 ms leaves 700, so it waits until 1000; one at 4000 finishes at
            // once.
            const qint64 left = kMinimumWaitMs - wait->clock.elapsed();
            if (left <= 0)
                finishWhenAnswered();
            else
                QTimer::singleShot(int(left), context, finishWhenAnswered);
        });
    // Also covers a request that completed before this call, which the connection above would not
    // see.
    QTimer::singleShot(kMinimumWaitMs, context, finishWhenAnswered);
    QTimer::singleShot(kMaximumWaitMs, context, finish);
}

/*
 * Builds the versions page's walkthrough steps from a table and keeps track of whether the
 * application has begun to quit. Each step's text is looked up when the list is built, and
 * makeContent makes a new bubble widget on each call. The quitting flag is set by aboutToQuit,
 * once applicationIsQuitting has hooked it, or by the test setter.
 */
#include "launcher/walkthroughs/versions_first_steps.h"

#include "launcher/quorvin/localizations.h"
#include "launcher/widgets/walkthrogh_widget/walkthrogh_widget_widget.h"
#include "qv_theme/quorvin_theme.h"

#include <QCoreApplication>

QList<WalkthroughTarget> createWalkthroughTargets()
{
    struct Step
    {
        QString key;
        WalkthroughTarget::Side side;
        const char *textKey;
        double x, y, height;
    };
    const Step steps[] = {
        {versions_first_steps::kOpenButtonKey, WalkthroughTarget::Side::Below, "p7wo2sl9", -0.5, 1, 160},
        {versions_first_steps::kInstallButtonKey, WalkthroughTarget::Side::Above, "zg1vsv3y", 1, -1, 200},
        {versions_first_steps::kGamesEntryKey, WalkthroughTarget::Side::Right, "zu5446bb", -1, 1, 200},
    };
    QList<WalkthroughTarget> targets;
    for (const Step &step : steps) {
        WalkthroughTarget t;
        t.key = step.key;
        t.side = step.side;
        t.contentMargin = 20;
        t.shadeColor = QuorvinTheme::of().walkthroughShade;
        // Looked up now: a later change of language reaches the steps only when this list is built
        // again.
        const QString text = QVLocalizations::of().getText(QString::fromLatin1(step.textKey));
        // Text and step are captured by value, because `steps` is gone once this function returns.
        t.makeContent = [text, step] { return new WalkthroghWidgetWidget(text, step.x, step.y, step.height); };
        targets.append(t);
    }
    return targets;
}

namespace {
bool &quittingFlag()
{
    static bool quitting = false;
    return quitting;
}
} // namespace

bool applicationIsQuitting()
{
    // Runs once. It connects only when an application exists at the first call; otherwise only
    // closingDown and the test setter can report quitting.
    static const bool watching = [] {
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { quittingFlag() = true; });
        return true;
    }();
    Q_UNUSED(watching);
    return quittingFlag() || QCoreApplication::closingDown();
}

void setApplicationQuittingForTesting(bool quitting)
{
    // Sets the flag directly; a later aboutToQuit can still set it to true.
    quittingFlag() = quitting;
}

// CPU cost of the download panel's animations: one core's share used while
// the rail is shown for 10 s under the offscreen platform, first alone, then
// with the download panel (rainbow frame and its pulse).
#include "launcher/app_state.h"
#include "launcher/widgets/side_nav/side_nav_widget.h"
#include "qv_theme/quorvin_theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Percent of one core used by the event loop while `seconds` pass.
double coreShareWhileShown(int seconds)
{
    QWidget window;
    window.resize(1024, 800);
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new SideNavWidget(3, &window));
    row->addStretch(1);
    window.show();
    // Let the first layout and paints pass before measuring.
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = processCpuSeconds() - cpuBefore;
    return 100.0 * cpu / (double(wall.elapsed()) / 1000.0);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QuorvinTheme::registerFonts(QStringLiteral(QV_ASSETS_DIR));
    QVAppState *state = QVAppState::instance();
    state->appVersion = QStringLiteral("1.14.25");
    // A synchronised version: the rail's own status line stands still.
    VersionStruct current;
    current.setVersion(QStringLiteral("1.14.24"));
    current.setIsSynchronized(true);
    state->setCurrentGameVersion(current);

    const double railAlone = coreShareWhileShown(10);
    VersionStruct version;
    version.setVersion(QStringLiteral("1.14.25"));
    version.setSystemName(QStringLiteral("bench"));
    state->downloadingVersion = version;
    VersionSyncStateStruct sync;
    sync.setSystemName(QStringLiteral("bench"));
    state->downloadingSyncState = sync;
    const double withPanel = coreShareWhileShown(10);

    std::printf("Download panel animations, 10 s shown (offscreen), share of one core:\n");
    std::printf("  rail alone            %5.1f %%\n", railAlone);
    std::printf("  rail + download panel %5.1f %%\n", withPanel);
    std::printf("  the panel's own share %5.1f %%   (goal: under 3 %%)\n", withPanel - railAlone);
    return 0;
}

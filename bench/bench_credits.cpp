// Credits benchmark: the paint time of the crawl panel over 600 frames at
// 60 Hz times (mean and worst), and the share of one core the credits take
// while they run for real, under the offscreen platform. Run by `make bench`.
#include "launcher/custom_code/audio/audio_player.h"
#include "launcher/dialogs/titles_dialog/titles_dialog_widget.h"
#include "launcher/dialogs/titles_dialog/titles_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {
// No sound in a benchmark.
class SilentPlayer : public AudioPlayer
{
public:
    void stop() override {}
    void setVolume(double) override {}
    bool playAsset(const QString &) override { return true; }
};
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentPlayer player;
    AudioPlayer::setInstanceForTesting(&player);

    TitlesWidget::Params params;
    params.text = QStringLiteral("VR LAUNCHER\n\n\n") + QStringLiteral("Role: Name\n").repeated(12);
    params.title = QStringLiteral("Calvent presents...");
    params.portraits = TitlesDialogWidget::portraitList();
    params.tracks = {QStringLiteral("audios/credits_theme_1.mp3")};

    // 600 frames spread over the whole timeline, 10 s apart blocks of 60.
    {
        TitlesWidget crawl(params);
        qint64 now = 0;
        crawl.setClockForTesting([&now] { return now; });
        QImage target(TitlesWidget::kSize, TitlesWidget::kSize, QImage::Format_ARGB32_Premultiplied);
        double total = 0, worst = 0;
        const int frames = 600;
        for (int i = 0; i < frames; ++i) {
            now = qint64((i / 60) * 10000 + (i % 60) * 1000 / 60);
            crawl.tick();
            QElapsedTimer timer;
            timer.start();
            QPainter painter(&target);
            crawl.render(&painter);
            painter.end();
            const double ms = timer.nsecsElapsed() / 1e6;
            total += ms;
            worst = std::max(worst, ms);
        }
        std::printf("credits paint, %d frames: mean %.2f ms, worst %.2f ms (goal: mean well under 5 ms)\n", frames,
                    total / frames, worst);
    }

    // The dialog shown for real for 5 s: CPU time over wall time.
    {
        QWidget window;
        window.resize(1024, 900);
        auto *dialog = new TitlesDialogWidget(&window);
        dialog->setGeometry(window.rect());
        window.show();
        QElapsedTimer wall;
        wall.start();
        const std::clock_t cpuStart = std::clock();
        QTimer::singleShot(5000, &app, &QCoreApplication::quit);
        app.exec();
        const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        std::printf("credits shown for %.1f s: %.1f%% of one core\n", wall.elapsed() / 1000.0,
                    100.0 * cpu / (wall.elapsed() / 1000.0));
    }
    AudioPlayer::setInstanceForTesting(nullptr);
    return 0;
}

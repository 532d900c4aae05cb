// The credits: the timeline on a clock the test sets, the music on a fake
// player (and the shipped tracks in the real one), the crawl's plane, and the
// dialog that only its close button closes.
#include "launcher/app_state.h"
#include "launcher/custom_code/audio/audio_player.h"
#include "launcher/custom_code/audio/media_audio_player.h"
#include "launcher/dialogs/titles_dialog/show_titles_dialog.h"
#include "launcher/dialogs/titles_dialog/titles_dialog_widget.h"
#include "launcher/dialogs/titles_dialog/titles_widget.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/venue_settings.h"
#include "qv_commons/bounded_picture.h"
#include "tests/support/fake_backend.h"

#include <QAudioOutput>
#include <QBuffer>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Stands in for the shared player and records every call. played lists each asset asked for, in
// order. Assets named in failing make playAsset return false at once. volumes keeps each setVolume
// value, and stops counts stop calls. endTrack and failTrack emit the signals a real player would.
class FakeAudioPlayer : public AudioPlayer
{
public:
    QStringList played;
    QSet<QString> failing;
    QList<double> volumes;
    int stops = 0;

    void stop() override { ++stops; }
    void setVolume(double volume) override { volumes << volume; }
    bool playAsset(const QString &asset) override
    {
        played << asset;
        return !failing.contains(asset);
    }
    // This counts connections to trackEnded. It is 1 while exactly one crawl listens and 0 once
    // that crawl is gone.
    int listeners() const { return receivers(SIGNAL(trackEnded())); }
    void endTrack() { emit trackEnded(); }
    void failTrack() { emit trackFailed(); }
};

const QStringList kTracks{QStringLiteral("one.mp3"), QStringLiteral("two.mp3")};

// Builds crawl parameters: Latin, Cyrillic and Chinese text, the two default tracks and three
// portraits, with any of volume, tracks or portraits replaceable per test.
TitlesWidget::Params params(double volume = 50, QStringList tracks = kTracks, QStringList portraits = {"a", "b", "c"})
{
    TitlesWidget::Params p;
    p.text = QStringLiteral("VR LAUNCHER\n\n\nLead: Somebody\nDeveloper: Другой\n开发：某人");
    p.title = QStringLiteral("Calvent presents...");
    p.volume = volume;
    p.tracks = tracks;
    p.portraits = portraits;
    return p;
}

// A crawl driven by a clock the test owns. now is in milliseconds. The widget's clock lambda reads
// this->now, so the object must stay where it was built.
struct Clocked
{
    qint64 now = 0;
    std::unique_ptr<TitlesWidget> crawl;
    explicit Clocked(const TitlesWidget::Params &p) : crawl(std::make_unique<TitlesWidget>(p))
    {
        crawl->setClockForTesting([this] { return now; });
    }
    void at(double seconds)
    {
        // Seconds become whole milliseconds by truncation, so 14.9 s gives 14900. tick then makes
        // the widget read the new time.
        now = qint64(seconds * 1000);
        crawl->tick();
    }
};

} // namespace

class TestCredits : public QObject
{
    Q_OBJECT

    FakeAudioPlayer *m_player = nullptr;

private slots:
    // A fresh fake is installed before any crawl exists, because a crawl starts its music as soon
    // as it is constructed.
    void init()
    {
        m_player = new FakeAudioPlayer;
        AudioPlayer::setInstanceForTesting(m_player);
    }
    void cleanup()
    {
        // The instance is cleared before the fake is freed, so nothing is left pointing at deleted
        // memory.
        AudioPlayer::setInstanceForTesting(nullptr);
        delete m_player;
    }

    // The rows trace the schedule. The intro stays at opacity 1 until 3 s and fades linearly to 0
    // at 6 s, so 4.5 s gives 0.5. Portraits show from 15 s and advance every 3 s through the
    // three: at 85 s, (85 - 15) / 3 = 23 and 23 mod 3 = 2. The station and the small ship are
    // shown by 80.5 s, and the starships appear one by one at 85, 87 and 88 s.
    void timeline_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("intro");
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<int>("portraitIndex");
        QTest::addColumn<double>("station");
        QTest::addColumn<QList<double>>("starships");
        QTest::newRow("0 s") << 0.0 << 1.0 << false << 0 << 0.0 << QList<double>{0, 0, 0};
        QTest::newRow("3 s") << 3.0 << 1.0 << false << 0 << 0.0 << QList<double>{0, 0, 0};
        QTest::newRow("4.5 s") << 4.5 << 0.5 << false << 0 << 0.0 << QList<double>{0, 0, 0};
        QTest::newRow("6 s") << 6.0 << 0.0 << false << 0 << 0.0 << QList<double>{0, 0, 0};
        QTest::newRow("14.9 s") << 14.9 << 0.0 << false << 0 << 0.0 << QList<double>{0, 0, 0};
        QTest::newRow("15 s") << 15.0 << 0.0 << true << 0 << 0.0 << QList<double>{0, 0, 0};
        QTest::newRow("18 s") << 18.0 << 0.0 << true << 1 << 0.0 << QList<double>{0, 0, 0};
        QTest::newRow("24 s wraps") << 24.0 << 0.0 << true << 0 << 0.0 << QList<double>{0, 0, 0};
        QTest::newRow("79.9 s") << 79.9 << 0.0 << true << 0 << 0.0 << QList<double>{0, 0, 0};
        QTest::newRow("80.5 s") << 80.5 << 0.0 << true << 0 << 1.0 << QList<double>{0, 0, 0};
        QTest::newRow("85 s") << 85.0 << 0.0 << true << 2 << 1.0 << QList<double>{1, 0, 0};
        QTest::newRow("87 s") << 87.0 << 0.0 << true << 0 << 1.0 << QList<double>{1, 1, 0};
        QTest::newRow("88 s") << 88.0 << 0.0 << true << 0 << 1.0 << QList<double>{1, 1, 1};
    }

    void timeline()
    {
        QFETCH(double, seconds);
        QFETCH(double, intro);
        QFETCH(bool, portrait);
        QFETCH(int, portraitIndex);
        QFETCH(double, station);
        QFETCH(QList<double>, starships);
        Clocked c(params());
        c.at(seconds);
        // Only the intro opacity is compared with a tolerance, since it is interpolated; the other
        // values are compared exactly.
        QVERIFY2(qAbs(c.crawl->introOpacity() - intro) < 1e-6, qPrintable(QString::number(c.crawl->introOpacity())));
        QCOMPARE(c.crawl->showsPortrait(), portrait);
        QCOMPARE(c.crawl->portraitIndex(), portraitIndex);
        // The station and the small ship are both checked against the same station column.
        QCOMPARE(c.crawl->decorationOpacity(TitlesWidget::Decoration::SpaceStation), station);
        QCOMPARE(c.crawl->decorationOpacity(TitlesWidget::Decoration::SmallShip), station);
        QCOMPARE((QList<double>{c.crawl->decorationOpacity(TitlesWidget::Decoration::Starship1),
                                c.crawl->decorationOpacity(TitlesWidget::Decoration::Starship2),
                                c.crawl->decorationOpacity(TitlesWidget::Decoration::Starship3)}),
                 starships);
    }

    // With no portraits, nothing is shown even well past 15 s, and the index stays 0.
    void noPortraitWithAnEmptyList()
    {
        Clocked c(params(50, kTracks, {}));
        c.at(30);
        QVERIFY(!c.crawl->showsPortrait());
        QCOMPARE(c.crawl->portraitIndex(), 0);
    }

    // The crawl starts at position 0.333 and falls by 1.133 / 80 per second, so after 1 s it is at
    // about 0.3188. At 80 s its speed is 0 and it is back at 0.333. The streaks do not move
    // between 80 and 95 s, while the text, below 0.333 again by 95 s, has restarted.
    void streaksComeToRestAndTheTextStartsAgain()
    {
        Clocked c(params());
        c.at(0);
        QCOMPARE(c.crawl->crawlPosition(), 0.333);
        const Stripe first = c.crawl->stripes(50)[0];
        c.at(1);
        QVERIFY(c.crawl->stripes(50)[0].x != first.x || c.crawl->stripes(50)[0].y != first.y);
        QVERIFY(qAbs(c.crawl->crawlPosition() - (0.333 - 1.133 / 80)) < 1e-9);
        c.at(80);
        QCOMPARE(c.crawl->crawlSpeed(), 0.0);
        QCOMPARE(c.crawl->crawlPosition(), 0.333);
        const Stripe resting = c.crawl->stripes(50)[0];
        c.at(95);
        QCOMPARE(c.crawl->stripes(50)[0].x, resting.x);
        QCOMPARE(c.crawl->stripes(50)[0].y, resting.y);
        QVERIFY(c.crawl->crawlPosition() < 0.333);
    }

    void stripeStaysOnItsRay()
    {
        // Seed 7 makes the stripe the same on every run.
        QRandomGenerator random(7);
        Stripe s = Stripe::random(random, 40);
        // A new stripe starts at the centre's x of 400, with speed from 4 to 6 and stroke width
        // from 1 to 4.
        QCOMPARE(s.x, 400.0);
        QVERIFY(s.speed >= 4 && s.speed <= 6);
        QVERIFY(s.strokeWidth >= 1 && s.strokeWidth <= 4);
        for (int i = 0; i < 50; ++i) {
            s.update(1);
            // Always on the ray from the centre (cross product 0) or back at the centre.
            QVERIFY(qAbs((s.x - 400) * s.dy - (s.y - 400) * s.dx) < 1e-6);
        }
        // A step of 1000 carries the stripe past the edge, and it comes back to the centre at
        // (400, 400).
        s.update(1000);
        QCOMPARE(s.x, 400.0);
        QCOMPARE(s.y, 400.0);
    }

    void crawlTransformOfOnePoint()
    {
        // A 640 x 400 text at position 0: its box's top centre (400, 200) is the
        // origin. The point 100 below it: w = 1 + 0.005 sin(-0.85) * 100, and
        // y = 100 cos(-0.85) / w.
        const QTransform t = TitlesWidget::crawlTransform(QSizeF(640, 400), 0);
        // w is the perspective divisor for the plane tilted by -0.85 rad. With sin(-0.85) ≈
        // -0.751, w ≈ 0.624 and the y offset ≈ 100 × 0.660 / 0.624 ≈ 105.8, so the point lands
        // near y 305.8.
        const double w = 1 + 0.005 * std::sin(-0.85) * 100;
        // x 320 is the horizontal middle of the 640-wide text, so it maps onto the centre line at
        // x 400.
        const QPointF mapped = t.map(QPointF(320, 100));
        QVERIFY2(qAbs(mapped.x() - 400) < 1e-3, qPrintable(QString::number(mapped.x())));
        QVERIFY2(qAbs(mapped.y() - (200 + 100 * std::cos(-0.85) / w)) < 1e-3, qPrintable(QString::number(mapped.y())));
        // The origin does not move; position moves the text down by 800 x position.
        QVERIFY((t.map(QPointF(320, 0)) - QPointF(400, 200)).manhattanLength() < 1e-6);
        // At position -0.25 the text shifts 200 up in its own coordinates, so its point 300 lands
        // where point 100 did at position 0.
        const QPointF moved = TitlesWidget::crawlTransform(QSizeF(640, 400), -0.25).map(QPointF(320, 300));
        QVERIFY((moved - t.map(QPointF(320, 100))).manhattanLength() < 1e-3);
    }

    // The player's volume is the setting divided by 500. So 100 gives 0.2 and 50 gives 0.1, and
    // the later reopening with 40 expects 0.08.
    void music_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<double>("playerVolume");
        QTest::newRow("100 gives 0.2") << 100.0 << 0.2;
        QTest::newRow("0 is silent") << 0.0 << 0.0;
        QTest::newRow("50 gives 0.1") << 50.0 << 0.1;
    }

    void music()
    {
        QFETCH(double, volume);
        QFETCH(double, playerVolume);
        Clocked c(params(volume));
        // Construction alone sets the volume once and starts the first track, with one trackEnded
        // connection.
        QCOMPARE(m_player->volumes, QList<double>{playerVolume});
        QCOMPARE(m_player->played, QStringList{"one.mp3"});
        QCOMPARE(m_player->listeners(), 1);
        m_player->endTrack();
        m_player->endTrack();
        // Each end moves to the next track and wraps after the last: one, two, then one again.
        QCOMPARE(m_player->played, (QStringList{"one.mp3", "two.mp3", "one.mp3"}));
    }

    void oneTrackRepeatsAndAFailingFirstPlaysTheSecond()
    {
        {
            // The inner scope destroys this crawl, and with it its connection, before the fake is
            // changed for the next case.
            Clocked c(params(50, {QStringLiteral("only.mp3")}));
            m_player->endTrack();
            QCOMPARE(m_player->played, (QStringList{"only.mp3", "only.mp3"}));
        }
        m_player->played.clear();
        m_player->failing = {QStringLiteral("one.mp3")};
        Clocked c(params());
        // playAsset returning false for the first track makes the crawl try the second during
        // construction, and currentTrackIndex reports 1.
        QCOMPARE(m_player->played, (QStringList{"one.mp3", "two.mp3"}));
        QCOMPARE(c.crawl->currentTrackIndex(), 1);
    }

    // A first track that starts but then fails gives way to the second, once.
    void aFirstTrackFailingLaterPlaysTheSecondOnce()
    {
        {
            Clocked c(params());
            QCOMPARE(m_player->played, QStringList{"one.mp3"});
            m_player->failTrack();
            // QTRY is used because the failure is handled through a queued event rather than
            // inside the emit.
            QTRY_COMPARE(m_player->played, (QStringList{"one.mp3", "two.mp3"}));
            QCOMPARE(c.crawl->currentTrackIndex(), 1);
            QVERIFY(c.crawl->isPlaying());
            // The second failing too leaves the credits silent, not in a loop.
            m_player->failTrack();
            QCoreApplication::processEvents(); // delivers the queued failure
            // Still two entries, so the first track is not retried after the second fails.
            QCOMPARE(m_player->played, (QStringList{"one.mp3", "two.mp3"}));
        }
        // Once the first track has played to its end, a failure is no start-up failure.
        Clocked later(params());
        // The log is cleared after construction, so played shows only what follows. endTrack moves
        // the crawl to two.mp3, and that track's failure then starts nothing more.
        m_player->played.clear();
        m_player->endTrack();
        m_player->failTrack();
        QCoreApplication::processEvents();
        QCOMPARE(m_player->played, QStringList{"two.mp3"});
    }

    void closingStopsTheMusicAndReopeningStartsAfresh()
    {
        QWidget window;
        window.resize(1024, 800);
        window.show();
        QVAppState::instance()->setVolume(100);
        // The dialog takes its volume from the app state and starts with the shipped first theme.
        showTitlesDialog(&window);
        QCOMPARE(m_player->listeners(), 1);
        QCOMPARE(m_player->played, QStringList{"audios/credits_theme_1.mp3"});
        m_player->endTrack();
        const int stopsBefore = m_player->stops;
        QVERIFY(DialogHost::openHosts(&window).first()->content());
        DialogHost::openHosts(&window).first()->closeDialog();
        // Deferred deletions are flushed so the closed dialog's crawl is really destroyed before
        // its stop and its disconnect are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_player->stops > stopsBefore);
        QCOMPARE(m_player->listeners(), 0);
        // With no listener left, this signal must touch no deleted object.
        m_player->endTrack(); // reaches no crawl

        QVAppState::instance()->setVolume(40);
        m_player->played.clear();
        showTitlesDialog(&window);
        QCOMPARE(m_player->played, QStringList{"audios/credits_theme_1.mp3"});
        // The reopened dialog reads the new setting: 40 / 500 = 0.08.
        QCOMPARE(m_player->volumes.last(), 0.08);
        QCOMPARE(m_player->listeners(), 1);
        DialogHost::openHosts(&window).first()->closeDialog();
    }

    void onlyTheCloseButtonCloses()
    {
        QWidget window;
        window.resize(1024, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int done = 0;
        // done counts calls of the close callback, so it tells whether the dialog really closed.
        showTitlesDialog(&window, [&done] { ++done; });
        DialogHost *host = DialogHost::openHosts(&window).first();
        // The box is at most the window: 900 x 800, the panel 800 x 800 in it.
        QCOMPARE(host->boxGeometry().size(), QSize(900, 800));
        auto *dialog = qobject_cast<TitlesDialogWidget *>(host->content());
        // The 800-wide panel sits 50 in from each side of the 900-wide box.
        QCOMPARE(dialog->crawl()->geometry(), QRect(50, 0, 800, 800));
        // A click away from the close button must leave the callback uncalled.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(20, 400));
        QCOMPARE(done, 0);
        auto *button = dialog->closeBox()->findChild<QuorvinIconButton *>();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // QTRY allows the close to be finished asynchronously.
        QTRY_COMPARE(done, 1);
    }

    void panelDrawsTheStarshipsOnlyAfterTheCrawl()
    {
        Clocked c(params());
        c.crawl->resize(800, 800);
        c.at(10);
        const QImage early = c.crawl->grab().toImage();
        c.at(90);
        const QImage late = c.crawl->grab().toImage();
        // Grabs may be at a device pixel ratio above 1, so logical points are scaled before pixels
        // are read.
        const double dpr = early.devicePixelRatio();
        // The third starship's middle (170, 70).
        const QPoint spot = (QPointF(170, 70) * dpr).toPoint();
        QCOMPARE(early.pixelColor(spot), QColor(Qt::black));
        QVERIFY(late.pixelColor(spot) != QColor(Qt::black));
        // Both frames are written to the working directory for inspection.
        early.save(QDir::current().filePath(QStringLiteral("credits-10s.png")));
        late.save(QDir::current().filePath(QStringLiteral("credits-90s.png")));
    }

    // At 80 s the streaks stop where they are and stay as dots.
    void streaksRestAsDots()
    {
        // No portraits and no text, so only streaks and decorations are drawn.
        TitlesWidget::Params quiet = params(50, kTracks, {});
        quiet.text.clear();
        Clocked c(quiet);
        c.crawl->resize(800, 800);
        // Frame by frame: one long step flies every streak off the panel and back to the centre.
        for (int frame = 1; frame <= 90 * 60; ++frame)
            c.at(frame / 60.0);
        const QImage picture = c.crawl->grab().toImage();
        const double dpr = picture.devicePixelRatio();
        int candidates = 0, lit = 0;
        for (int layer = 30; layer < TitlesWidget::kLayers; ++layer) {
            // Each layer has a central hole whose radius falls with depth: layer 30 gives (600 -
            // 180 + 20) / 2 = 220. Stripes within 2 of it are skipped.
            const double hole = (600 - layer * 6.0 + 20) / 2;
            for (const Stripe &s : c.crawl->stripes(layer)) {
                const QPointF at(s.x, s.y);
                // Outside the layer's hole, inside the panel, clear of the decorations.
                if (std::hypot(s.x - 400, s.y - 400) < hole + 2 || s.x < 20 || s.x > 780 || s.y < 20 || s.y > 480 ||
                    (s.x > 560 && s.y < 270) || (s.x < 210 && s.y < 190))
                    continue;
                ++candidates;
                int brightest = 0;
                // A 3 × 3 neighbourhood is searched, because a dot may fall a pixel off after
                // rounding, and red above 20 counts as drawn.
                const QPoint centre = (at * dpr).toPoint();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        brightest = std::max(brightest, picture.pixelColor(centre + QPoint(dx, dy)).red());
                if (brightest > 20)
                    ++lit;
            }
        }
        QVERIFY2(candidates >= 10, qPrintable(QString::number(candidates)));
        // At least ten dots must be checked, and nine in ten of them must be visible.
        QVERIFY2(lit >= candidates * 9 / 10, qPrintable(QStringLiteral("%1 of %2 dots drawn").arg(lit).arg(candidates)));
    }

    // Near the viewer the plane magnifies the text several times: its edges stay
    // one pixel wide. (Text drawn once at 1x and magnified blurs them.)
    void crawlTextIsSharpNearTheViewer()
    {
        Clocked c(params(50, kTracks, {}));
        c.crawl->resize(800, 800);
        // The first moment the text's first line reaches the panel's lower edge.
        double seconds = 6;
        for (; seconds < 40; seconds += 0.25) {
            c.at(seconds);
            const QTransform plane = TitlesWidget::crawlTransform(c.crawl->textSize(), c.crawl->crawlPosition());
            if (plane.map(QPointF(c.crawl->textSize().width() / 2, 0)).y() < 735)
                break;
        }
        // Reaching 40 s would mean the text never got there, and the sharpness check would measure
        // nothing.
        QVERIFY(seconds < 40);
        const QImage picture = c.crawl->grab().toImage();
        const double dpr = picture.devicePixelRatio();
        int full = 0, edge = 0;
        // Below the flying logos, above the panel's rounded foot.
        for (int y = int(730 * dpr); y < int(790 * dpr); ++y)
            for (int x = int(20 * dpr); x < int(780 * dpr); ++x) {
                const QColor p = picture.pixelColor(x, y);
                // The crawl's yellow; the white streaks have as much blue as red.
                if (p.red() - p.blue() < 0.7 * p.red())
                    continue;
                // 217 is about 85 % of 255 and 38 about 15 %. Pixels between the two are partly
                // covered and count as edge.
                if (p.red() >= 217)
                    ++full;
                else if (p.red() > 38)
                    ++edge;
            }
        // max(1, …) avoids dividing by zero when no yellow pixel was found.
        const double share = double(edge) / std::max(1, edge + full);
        QVERIFY2(full > 500, qPrintable(QString::number(full)));
        QVERIFY2(share < 0.3, qPrintable(QStringLiteral("%1 of the text's pixels are edge").arg(share)));
    }

    // A portrait from the network is fetched and decoded as every network
    // picture: within the pixel cap, and never through a file: address.
    void networkPortraits()
    {
        using testsupport::FakeReply;
        testsupport::FakeBackend server;
        QVERIFY(server.start());
        // Encodes a solid picture of the given size into in-memory PNG bytes. A large
        // single-colour image compresses to a small file.
        auto png = [](QSize size) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        };
        server.setReply("/face.png", FakeReply::text(png({300, 200}), 200, "image/png"));
        // 20 million pixels in a small file: over the cap for a picture decoded whole.
        server.setReply("/huge.png", FakeReply::text(png({5000, 4000}), 200, "image/png"));
        server.setReply("/junk.png", FakeReply::text("not a picture", 200, "image/png"));
        server.setReply("/to-file.png", FakeReply::redirect("file:///etc/hostname"));
        // Another host's picture under the portrait's name is never asked for.
        testsupport::FakeBackend other;
        QVERIFY(other.start());
        other.setReply("/face.png", FakeReply::text(png({300, 200}), 200, "image/png"));
        server.setReply("/away.png", FakeReply::redirect(other.baseUrl() + "/face.png"));
        // The status 203 is not 200, and such a reply is expected to be refused with its code.
        server.setReply("/no-content.png", FakeReply::text(png({300, 200}), 203, "image/png"));
        QStringList logged;
        bounded_picture::setRefusalLog([&logged](const QString &line) { logged << line; });
        // The guard unsets the log hook even when a failed check leaves the test early.
        const auto logOff = qScopeGuard([] { bounded_picture::setRefusalLog({}); });
        const QString base = server.baseUrl();
        TitlesWidget crawl(params(50, kTracks, {base + "/face.png", base + "/huge.png", base + "/junk.png",
                                                base + "/to-file.png", base + "/away.png", base + "/no-content.png"}));
        // The good portrait must decode within 10 s before the failures are examined.
        QTRY_VERIFY_WITH_TIMEOUT(crawl.portraitReady(base + "/face.png"), 10000);
        const QList<std::pair<const char *, QString>> failures{
            {"/huge.png", "5000 x 4000 pixels"},
            {"/junk.png", "not a PNG, JPEG, WebP or GIF"},
            {"/to-file.png", "non-http address"},
            {"/away.png", "refused a redirect to another address"},
            {"/no-content.png", "Bad response: 203"}};
        // Each bad address must end failed and not ready. It must also leave a log line that
        // starts with "Picture not shown: <url> - " and names its reason.
        for (const auto &[path, why] : failures) {
            QTRY_VERIFY2_WITH_TIMEOUT(crawl.portraitFailed(base + path), path, 10000);
            QVERIFY(!crawl.portraitReady(base + path));
            const QString line = QStringLiteral("Picture not shown: %1 - ").arg(base + path);
            const auto found = std::find_if(logged.cbegin(), logged.cend(), [&](const QString &l) { return l.startsWith(line); });
            QVERIFY2(found != logged.cend(), qPrintable(line + QStringLiteral(" in ") + logged.join(u'|')));
            QVERIFY2(found->contains(why), qPrintable(*found));
        }
        // The other server saw no request, so the cross-host redirect was refused without being
        // followed.
        QCOMPARE(other.requestCount(), 0);
    }

    void portraitsComeFromTheVenueOrTheShippedAvatars()
    {
        QFile::remove(VenueSettings::filePath());
        VenueSettings::reload();
        // With no venue file the list falls back to four entries.
        QCOMPARE(TitlesDialogWidget::portraitList().size(), 4);
        QFile file(VenueSettings::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(R"({"creditsPortraits": []})");
        file.close();
        VenueSettings::reload();
        // An explicitly empty list in the file is kept empty, not replaced by the fallback.
        QCOMPARE(TitlesDialogWidget::portraitList(), QStringList());
    }

    // The process's real player: the shipped tracks play; a file that is no
    // audio is refused only after play(), by trackFailed.
    void realPlayer_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<bool>("plays");
        QTest::newRow("theme 1") << "audios/credits_theme_1.mp3" << true;
        QTest::newRow("theme 2") << "audios/credits_theme_2.mp3" << true;
        QTest::newRow("not audio") << "not_audio.mp3" << false;
    }
    void realPlayer()
    {
        QFETCH(QString, asset);
        QFETCH(bool, plays);
        const QString folder = assetFolder();
        MediaAudioPlayer player(nullptr, folder);
        // Volume 0 keeps the test silent, and decoding still runs.
        player.setVolume(0);
        QSignalSpy failed(&player, &AudioPlayer::trackFailed);
        // playAsset succeeds even for a file that is no audio; the refusal comes later, through
        // trackFailed.
        QVERIFY(player.playAsset(asset));
        QMediaPlayer *media = player.mediaPlayer();
        if (plays) {
            // It decodes; without a sound device here the output may fail after that.
            QTRY_VERIFY_WITH_TIMEOUT(media->duration() > 0, 10000);
            // The shipped themes must last between 60 and 90 s.
            QVERIFY2(media->duration() >= 60000 && media->duration() <= 90000, qPrintable(QString::number(media->duration())));
        } else {
            QVERIFY(failed.wait(10000));
            // The bad file fails exactly once, and no duration is ever known for it.
            QCOMPARE(failed.size(), 1);
            QCOMPARE(media->duration(), 0);
        }
    }

    // The crawl on the real player: a first track that does not decode gives
    // way to the second, which plays.
    void realPlayerFallsBackFromATrackThatDoesNotDecode()
    {
        MediaAudioPlayer player(nullptr, assetFolder());
        // The real player replaces the fake for this test, and cleanup unsets it again.
        AudioPlayer::setInstanceForTesting(&player);
        Clocked c(params(0, {QStringLiteral("not_audio.mp3"), QStringLiteral("audios/credits_theme_2.mp3")}));
        // The index is 0 at first, because playAsset accepted the bad file; it moves to 1 once the
        // decode failure arrives.
        QCOMPARE(c.crawl->currentTrackIndex(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(c.crawl->currentTrackIndex(), 1, 10000);
        QMediaPlayer *media = player.mediaPlayer();
        QCOMPARE(media->source().fileName(), QStringLiteral("credits_theme_2.mp3"));
        // It decodes (without a sound device here it may stop there).
        QTRY_VERIFY_WITH_TIMEOUT(media->duration() > 0, 10000);
    }

private:
    // The shipped audios beside a file that only calls itself an mp3.
    QString assetFolder()
    {
        // Returns an empty path if the temporary directory could not be made.
        if (!m_assets.isValid())
            return {};
        const QString folder = m_assets.path();
        // The folder is filled once for each test object: symlinks to the two shipped tracks and a
        // 7600-byte text file named as an mp3.
        if (!QFileInfo::exists(folder + "/audios")) {
            QDir().mkpath(folder + "/audios");
            for (const char *track : {"credits_theme_1.mp3", "credits_theme_2.mp3"})
                QFile::link(QStringLiteral(QV_ASSETS_DIR "/audios/") + QLatin1String(track),
                            folder + "/audios/" + QLatin1String(track));
            QFile bad(folder + "/not_audio.mp3");
            if (bad.open(QIODevice::WriteOnly))
                bad.write(QByteArray("these bytes are not audio of any kind\n").repeated(200));
        }
        return folder;
    }

    // The directory and everything in it are removed when the test object is destroyed.
    QTemporaryDir m_assets;
};

// The credits tests grab and click widgets, so they need the full application object, unlike the
// GUI-less JSON test.
QTEST_MAIN(TestCredits)
#include "test_credits.moc"

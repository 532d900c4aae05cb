// What a page left alone costs: the launcher's window on one page of the rail
// (signed out with no state, signed in with the screenshot program's sample
// state and backend), nothing arriving and nothing hovered; after the page has
// settled, the process's CPU time (utime + stime of /proc/self/stat, every
// thread) over the wall time of the window. Beside it, a bare Qt program
// plays the animations the page runs, at the same rate and size, each the
// cheapest plain way: a text or shape's mask made once and a moving gradient
// put through it, a picture drawn at a changing opacity. Each run is a fresh
// process on an X display (tools/bench runs it under Xvfb). The venue's video
// address is left empty, so the starting page plays no background video.
// Printed, never asserted.
#include "bench/bench_figures.h"
#include "bench/bench_fresh_process.h"
#include "bench/bench_sample_window.h"
#include "bench/bench_support.h"
#include "launcher/app/my_app.h"
#include "launcher/app/start_up.h"
#include "qv_commons/cached_drop_shadow.h"
#include "qv_theme/quorvin_theme.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFont>
#include <QGraphicsEffect>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <cstdio>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>


namespace {

constexpr int kSettleMs = 4000;
constexpr int kMeasureMs = 8000;
constexpr int kRounds = 2;

// utime + stime of this process, every thread, in seconds.
double processCpuSeconds()
{
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = f.readAll();
    // The command name may hold spaces: the fields start after its ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// "1920x1080" as a size; 1024x800 for anything else.
QSize windowSize(const char *text)
{
    const QList<QByteArray> parts = QByteArray(text).split('x');
    const QSize size = parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
    return size.isValid() ? size : QSize(1024, 800);
}

void turnLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts paint events per widget over the measured time, to tell what repaints.
class PaintCounter : public QObject
{
public:
    bool counting = false;
    QHash<QString, int> paints;
    QHash<QString, int> rects;
    int total = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (counting && event->type() == QEvent::Paint && watched->isWidgetType()) {
            QString name = QString::fromLatin1(watched->metaObject()->className());
            if (!watched->objectName().isEmpty())
                name += QLatin1Char('#') + watched->objectName();
            ++paints[name];
            ++total;
            // BENCH_IDLE_RECTS=1 names each painted rectangle too, to find who asks for it.
            if (qEnvironmentVariableIsSet("BENCH_IDLE_RECTS")) {
                const QRect r = static_cast<QPaintEvent *>(event)->rect();
                const QRect w = static_cast<QWidget *>(watched)->rect();
                ++rects[QStringLiteral("%1 %2x%3+%4+%5 of %6x%7").arg(name).arg(r.width()).arg(r.height())
                            .arg(r.x()).arg(r.y()).arg(w.width()).arg(w.height())];
            }
        }
        return false;
    }
};

// Measures the share of a core the process spends while the loop turns for
// kMeasureMs; prints "share paints top-painted".
void measureAndPrint(PaintCounter &counter)
{
    const double before = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    counter.counting = true;
    turnLoopFor(kMeasureMs);
    counter.counting = false;
    const double share = 100.0 * (processCpuSeconds() - before) / (double(wall.elapsed()) / 1000.0);
    std::vector<std::pair<int, QString>> top;
    for (auto it = counter.paints.cbegin(); it != counter.paints.cend(); ++it)
        top.emplace_back(it.value(), it.key());
    std::sort(top.begin(), top.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QString names;
    for (size_t i = 0; i < top.size() && i < 4; ++i)
        names += QStringLiteral("%1%2 %3/s").arg(i ? QStringLiteral(", ") : QString(), top[i].second)
                     .arg(top[i].first * 1000.0 / kMeasureMs, 0, 'f', 0);
    for (auto it = counter.rects.cbegin(); it != counter.rects.cend(); ++it)
        if (it.value() * 1000 / kMeasureMs >= 5)
            std::fprintf(stderr, "%6.1f/s %s\n", it.value() * 1000.0 / kMeasureMs, qPrintable(it.key()));
    std::printf("%.2f %.1f %s\n", share, counter.total * 1000.0 / kMeasureMs,
                names.isEmpty() ? "-" : qPrintable(names));
    std::fflush(stdout);
}

int runPage(int argc, char **argv, const QString &route, const char *stateFile, QSize size)
{
    QTemporaryDir home;
    bench::useLauncherProcess(home.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Holvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Launcher"));
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    PaintCounter counter;
    app.installEventFilter(&counter);

    const QString state = QByteArrayView(stateFile) == "-" ? QString() : QString::fromLocal8Bit(stateFile);
    if (!bench::startSampleLauncher(&app, state))
        return 1;
    MyApp root(nullptr, route);
    root.setQuitOnClose(false);
    QElapsedTimer shown;
    shown.start();
    while (!root.isVisible() && shown.elapsed() < 20000)
        turnLoopFor(50);
    if (!root.isVisible()) {
        std::fprintf(stderr, "the window did not show\n");
        return 1;
    }
    root.resize(size);
    turnLoopFor(kSettleMs);
    // BENCH_IDLE_RECTS=1 also names the animations that run.
    if (qEnvironmentVariableIsSet("BENCH_IDLE_RECTS"))
        for (QAbstractAnimation *a : root.findChildren<QAbstractAnimation *>())
            if (a->state() == QAbstractAnimation::Running)
                std::fprintf(stderr, "running: %s of %s%s\n", a->metaObject()->className(),
                             a->parent() ? a->parent()->metaObject()->className() : "-",
                             a->parent() && a->parent()->isWidgetType()
                                 ? (static_cast<QWidget *>(a->parent())->isVisible() ? " (shown)" : " (hidden)")
                                 : "");
    if (qEnvironmentVariableIsSet("BENCH_IDLE_RECTS"))
        for (QWidget *w : root.findChildren<QWidget *>())
            if (w->graphicsEffect() && w->isVisible()) {
                const QRect r(w->mapTo(&root, QPoint(0, 0)), w->size());
                std::fprintf(stderr, "effect: %s on %s %dx%d+%d+%d\n", w->graphicsEffect()->metaObject()->className(),
                             w->metaObject()->className(), r.width(), r.height(), r.x(), r.y());
            }
    measureAndPrint(counter);
    return 0;
}

// The bare program's animations, one small widget each in a plain window of
// the launcher's size.
class BareRainbowText : public QWidget
{
public:
    // A text's mask made once; each frame a moving rainbow through it, the
    // whole at a pulsing opacity (2 s each way) when `pulse` is set.
    BareRainbowText(const QString &text, QSize size, bool pulse, QWidget *parent)
        : QWidget(parent), m_pulse(pulse)
    {
        resize(size);
        m_mask = QImage(size * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        m_mask.setDevicePixelRatio(devicePixelRatioF());
        m_mask.fill(Qt::transparent);
        QPainter p(&m_mask);
        QFont font;
        font.setPixelSize(28);
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRect(QPoint(0, 0), size).adjusted(0, 0, 0, -24), Qt::AlignHCenter | Qt::AlignBottom, text);
        p.end();
        m_frame = QImage(m_mask.size(), QImage::Format_ARGB32_Premultiplied);
        m_frame.setDevicePixelRatio(devicePixelRatioF());
        start(2000, pulse ? 4000 : 2000);
    }

protected:
    void start(int gradientMs, int cycleMs)
    {
        auto *clock = new QVariantAnimation(this);
        clock->setStartValue(0.0);
        clock->setEndValue(double(cycleMs));
        clock->setDuration(cycleMs);
        clock->setLoopCount(-1);
        connect(clock, &QVariantAnimation::valueChanged, this, [this, gradientMs](const QVariant &v) {
            m_ms = v.toDouble();
            m_gradientMs = gradientMs;
            update();
        });
        clock->start();
    }
    void paintEvent(QPaintEvent *) override
    {
        const double w = width();
        const double shift = std::fmod(w * m_ms / m_gradientMs, w);
        QLinearGradient g(shift, 0, shift + w, 0);
        g.setSpread(QGradient::RepeatSpread);
        const QRgb colours[] = {0xFFFF0000, 0xFFFF7F00, 0xFFFFFF00, 0xFF00FF00,
                                0xFF00FFFF, 0xFF0000FF, 0xFF8B00FF, 0xFFFF0000};
        for (int i = 0; i < 8; ++i)
            g.setColorAt(i / 7.0, QColor::fromRgba(colours[i]));
        QPainter f(&m_frame);
        f.setCompositionMode(QPainter::CompositionMode_Source);
        f.fillRect(rect(), g);
        f.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        f.drawImage(0, 0, m_mask);
        f.end();
        QPainter p(this);
        if (m_pulse) {
            const double t = m_ms < 2000 ? m_ms / 2000 : (4000 - m_ms) / 2000;
            p.setOpacity(QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t));
        }
        p.drawImage(0, 0, m_frame);
    }

    QImage m_mask;

private:
    bool m_pulse;
    double m_ms = 0;
    int m_gradientMs = 2000;
    QImage m_frame;
};

// A rounded frame's outline through the moving rainbow: the versions and
// games pages' action panel, the walkthrough's bubble.
class BareRainbowFrame : public BareRainbowText
{
public:
    BareRainbowFrame(QSize size, QWidget *parent) : BareRainbowText(QString(), size, false, parent)
    {
        QPainter p(&m_mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 2));
        p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 16, 16);
    }
};

// A line of text at an opacity pulsing 1 s each way: the rail's "Is not synchronized..".
class BarePulsingText : public QWidget
{
public:
    BarePulsingText(const QString &text, QSize size, QWidget *parent) : QWidget(parent)
    {
        resize(size);
        m_picture = QImage(size * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(devicePixelRatioF());
        m_picture.fill(Qt::transparent);
        QPainter p(&m_picture);
        QFont font;
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(QColor(0xFF, 0x59, 0x63));
        if (text.isEmpty()) { // the devices page's monitoring dot
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(0xFF, 0x59, 0x63));
            p.drawEllipse(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
        } else {
            p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        p.end();
        auto *clock = new QVariantAnimation(this);
        clock->setStartValue(0.0);
        clock->setKeyValueAt(0.5, 1.0);
        clock->setEndValue(0.0);
        clock->setDuration(2000);
        clock->setEasingCurve(QEasingCurve::Linear);
        clock->setLoopCount(-1);
        connect(clock, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_opacity = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(v.toDouble());
            update();
        });
        clock->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        p.drawImage(0, 0, m_picture);
    }

private:
    QImage m_picture;
    double m_opacity = 0;
};

// The code card's glow under a plain card: a picture per step of the swell
// (16 steps each way over 1.8 s), repainted at each step.
class BareGlowCard : public QWidget
{
public:
    static constexpr int kSteps = 16;
    BareGlowCard(QWidget *parent) : QWidget(parent)
    {
        const int margin = qv::dropShadowMargin(70);
        resize(m_card + QSize(2 * margin, 2 * margin));
        auto *clock = new QVariantAnimation(this);
        clock->setDuration(1800);
        clock->setKeyValueAt(0, 0.0);
        clock->setKeyValueAt(0.5, 1.0);
        clock->setKeyValueAt(1, 0.0);
        clock->setEasingCurve(QEasingCurve::InOutQuad);
        clock->setLoopCount(-1);
        connect(clock, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            const int step = qRound(v.toDouble() * kSteps);
            if (step != m_step) {
                m_step = step;
                update();
            }
        });
        clock->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double blur = 30 + 40.0 * m_step / kSteps;
        QPixmap &picture = m_pictures[m_step];
        if (picture.isNull())
            picture = qv::roundedRectShadowPicture(m_card, 24, QColor(0x14, 0x18, 0x1B, 204), devicePixelRatioF(),
                                                   blur, QColor(0x4B, 0x39, 0xEF));
        const int most = qv::dropShadowMargin(70);
        const int margin = qv::dropShadowMargin(blur);
        QPainter p(this);
        p.setOpacity(0.25 + 0.4 * m_step / kSteps);
        p.drawPixmap(most - margin, most - margin, picture);
        p.setOpacity(1);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x14, 0x18, 0x1B, 204));
        p.setPen(QColor(255, 255, 255, 46));
        p.drawRoundedRect(QRectF(most, most, m_card.width(), m_card.height()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
    }

private:
    QSize m_card{408, 188};
    int m_step = -1;
    QHash<int, QPixmap> m_pictures;
};

// The rail's download panel: a box with a rainbow outline 3 wide, 12.5
// frames a second, fading in and out over 2 s each way.
class BareDownloadFrame : public QWidget
{
public:
    BareDownloadFrame(QWidget *parent) : QWidget(parent)
    {
        resize(265, 205);
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { update(); });
        m_timer.start(80);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double ms = double(m_clock.elapsed() % 4000);
        const double w = width();
        QLinearGradient g(w * (ms / 2000 - 1), 0, w * (ms / 2000), 0);
        g.setSpread(QGradient::RepeatSpread);
        const QRgb colours[] = {0xFFFF0000, 0xFFFF7F00, 0xFFFFFF00, 0xFF00FF00,
                                0xFF00FFFF, 0xFF0000FF, 0xFF8B00FF, 0xFFFF0000};
        for (int i = 0; i < 8; ++i)
            g.setColorAt(i / 7.0, QColor::fromRgba(colours[i]));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x3E, 0x3E, 0x3E), 1));
        p.setBrush(QColor(0x14, 0x18, 0x1B));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        const double t = ms < 2000 ? ms / 2000 : (4000 - ms) / 2000;
        p.setOpacity(QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t));
        p.setPen(QPen(QBrush(g), 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 12, 12);
    }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// A clock whose value runs from 0 to `ms` and again, for ever.
QVariantAnimation *loopingClock(int ms, QObject *parent)
{
    auto *clock = new QVariantAnimation(parent);
    clock->setStartValue(0.0);
    clock->setEndValue(double(ms));
    clock->setDuration(ms);
    clock->setLoopCount(-1);
    return clock;
}

// A shimmer's band, tilted 30 degrees, at `progress` of its sweep over `size`.
QLinearGradient bandGradient(QSize size, double progress, QColor band)
{
    const QPointF dir(std::cos(0.524), std::sin(0.524));
    const double extent = size.width() * dir.x() + size.height() * dir.y();
    const double centre = -0.5 + 2.0 * progress;
    QLinearGradient g(dir * extent * (centre - 0.25), dir * extent * (centre + 0.25));
    QColor clear = band;
    clear.setAlpha(0);
    g.setColorAt(0, clear);
    g.setColorAt(0.5, band);
    g.setColorAt(1, clear);
    return g;
}

// The Start button's shimmer: a band of white at half alpha, tilted 30
// degrees, sweeping over a static picture of the button for 0.6 s (eased in
// and out) after 5 s, every 5.6 s; the band goes through the picture's alpha,
// and the button is repainted only while the band is on it.
class BareShimmerButton : public QWidget
{
public:
    BareShimmerButton(QWidget *parent) : QWidget(parent)
    {
        resize(172, 42);
        const double dpr = devicePixelRatioF();
        m_picture = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        m_picture.setDevicePixelRatio(dpr);
        m_picture.fill(Qt::transparent);
        QPainter p(&m_picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE8, 0x11, 0x34));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
        QFont font;
        font.setPixelSize(14);
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("\u25B6  Start"));
        p.end();
        m_band = QImage(m_picture.size(), QImage::Format_ARGB32_Premultiplied);
        m_band.setDevicePixelRatio(dpr);
        QVariantAnimation *clock = loopingClock(5600, this);
        connect(clock, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            const double progress = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(qBound(0.0, (v.toDouble() - 5000) / 600, 1.0));
            const bool on = progress > 0 && progress < 1;
            if (on || m_on)
                update();
            m_on = on;
            m_progress = progress;
        });
        clock->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(0, 0, m_picture);
        if (!m_on)
            return;
        m_band.fill(Qt::transparent);
        QPainter b(&m_band);
        b.fillRect(rect(), bandGradient(size(), m_progress, QColor(255, 255, 255, 128)));
        b.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        b.drawImage(0, 0, m_picture);
        b.end();
        p.drawImage(0, 0, m_band);
    }

private:
    QImage m_picture;
    QImage m_band;
    double m_progress = 0;
    bool m_on = false;
};

// The settings page's logo, 200 x 200, 60 frames a second: a disc and its
// shadow, a gradient and a star field each turning once in 150 s, a rim and
// the logo swept by a band for 0.6 s every 5.6 s, and the flame under a gold
// band every 0.1 s. Each layer is a picture made once, drawn turned or with
// its band laid through its alpha.
class BareLogo : public QWidget
{
public:
    BareLogo(QWidget *parent) : QWidget(parent)
    {
        resize(200, 200);
        const auto theme = QuorvinTheme::of();
        const QRectF box(rect());
        const QRectF logoBox(box.center() - QPointF(48, 48), QSizeF(96, 96));
        m_base = picture([&](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.logoBlue);
            p.drawEllipse(box.adjusted(6, 6, -6, -6));
        });
        const int margin = qv::dropShadowMargin(24);
        const QPixmap shadow = qv::dropShadowPicture(m_base, 24, theme.strongShadow);
        const QImage disc = m_base;
        m_base.fill(Qt::transparent);
        {
            QPainter p(&m_base);
            p.drawPixmap(QPointF(-margin, 4 - margin), shadow);
            p.drawImage(0, 0, disc);
        }
        m_gradient = picture([&](QPainter &p) {
            QLinearGradient g(box.adjusted(6, 6, -6, -6).topLeft(), box.adjusted(6, 6, -6, -6).bottomRight());
            g.setColorAt(0, Qt::transparent);
            g.setColorAt(0.5, theme.secondaryBackground);
            g.setColorAt(1, Qt::transparent);
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawEllipse(box.adjusted(6, 6, -6, -6));
        });
        m_rim = picture([&](QPainter &p) {
            const QRectF d = box.adjusted(8, 8, -8, -8);
            QRadialGradient glow(d.topLeft() + QPointF(d.width() * 0.2, d.height() * 0.2), d.width() * 0.7);
            glow.setColorAt(0, theme.logoGlow);
            glow.setColorAt(1, Qt::transparent);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(d);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(theme.info, 4));
            p.drawEllipse(d);
        });
        m_stars = picture([&](QPainter &p) {
            QSvgRenderer(QStringLiteral(":/assets/images/stars.svg")).render(&p, box.adjusted(22, 22, -22, -22));
        });
        m_logo = picture([&](QPainter &p) {
            p.translate(logoBox.center());
            p.rotate(45);
            p.translate(-48, -48);
            QSvgRenderer(QStringLiteral(":/assets/images/logo_vertical.svg")).render(&p, QRectF(0, 0, 96, 96));
        });
        m_flame = picture([&](QPainter &p) {
            QSvgRenderer(QStringLiteral(":/assets/images/logo_flame.svg")).render(&p, logoBox.translated(0, 18));
        });
        QVariantAnimation *clock = loopingClock(150000, this);
        connect(clock, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_ms = v.toDouble();
            update();
        });
        clock->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto theme = QuorvinTheme::of();
        const double sweep = QEasingCurve(QEasingCurve::InOutQuad)
                                 .valueForProgress(qBound(0.0, (std::fmod(m_ms, 5600) - 5000) / 600, 1.0));
        const double flicker = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(std::fmod(m_ms, 100) / 100);
        sweptFrame(m_rimFrame, m_rim, sweep, theme.shimmer);
        sweptFrame(m_logoFrame, m_logo, sweep, theme.shimmer);
        sweptFrame(m_flameFrame, m_flame, flicker, theme.goldShimmer);
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // In strips of 50 lines: a draw of more lines wakes the raster engine's thread pool.
        for (int y = 0; y < height(); y += 50) {
            p.setClipRect(0, y, width(), 50);
            p.drawImage(0, 0, m_base);
            drawTurned(p, m_gradient);
            p.drawImage(0, 0, m_rimFrame);
            drawTurned(p, m_stars);
            p.drawImage(0, 0, m_logoFrame);
            p.drawImage(0, 0, m_flameFrame);
        }
    }

private:
    QImage picture(const std::function<void(QPainter &)> &paint) const
    {
        QImage image(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(devicePixelRatioF());
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        paint(p);
        return image;
    }
    void drawTurned(QPainter &p, const QImage &image) const
    {
        p.save();
        p.translate(100, 100);
        p.rotate(-360.0 * m_ms / 150000);
        p.translate(-100, -100);
        p.drawImage(0, 0, image);
        p.restore();
    }
    // The picture with its band laid through its alpha while the band is on it.
    void sweptFrame(QImage &frame, const QImage &image, double progress, QColor band) const
    {
        if (progress <= 0 || progress >= 1) {
            frame = image;
            return;
        }
        frame = image.copy();
        QPainter b(&frame);
        b.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        for (int y = 0; y < height(); y += 50)
            b.fillRect(QRect(0, y, width(), 50), bandGradient(size(), progress, band));
    }

    QImage m_base, m_gradient, m_rim, m_stars, m_logo, m_flame;
    QImage m_rimFrame, m_logoFrame, m_flameFrame;
    double m_ms = 0;
};

// "rainbow-line": the starting page's line; "pulse": a pulsing status text;
// "rainbow-frame": the action panel's frame; "shimmer": the Start button's
// band; "logo": the settings logo; "+"-joined for several.
int runBare(int argc, char **argv, const QString &what, QSize size)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    PaintCounter counter;
    app.installEventFilter(&counter);
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.resize(size);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x0F, 0x0F, 0x0F));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    int y = 20;
    for (const QString &item : what.split(QLatin1Char('+'))) {
        QWidget *w = nullptr;
        if (item == QLatin1String("rainbow-line"))
            w = new BareRainbowText(QStringLiteral("🚀 Launch your VR business today.."), QSize(904, 60), true,
                                    &window);
        else if (item == QLatin1String("rainbow-zones"))
            w = new BareRainbowText(QStringLiteral("🎮  Select a game zone.."), QSize(904, 60), true, &window);
        else if (item == QLatin1String("glow"))
            w = new BareGlowCard(&window);
        else if (item == QLatin1String("download-frame"))
            w = new BareDownloadFrame(&window);
        else if (item == QLatin1String("rainbow-frame"))
            w = new BareRainbowFrame(QSize(220, 92), &window);
        else if (item == QLatin1String("rainbow-bubble"))
            w = new BareRainbowFrame(QSize(500, 160), &window);
        else if (item == QLatin1String("dot"))
            w = new BarePulsingText(QString(), QSize(12, 12), &window);
        else if (item == QLatin1String("shimmer"))
            w = new BareShimmerButton(&window);
        else if (item == QLatin1String("logo"))
            w = new BareLogo(&window);
        else if (item == QLatin1String("pulse"))
            w = new BarePulsingText(QStringLiteral("Is not synchronized.."), QSize(200, 16), &window);
        if (!w) {
            std::fprintf(stderr, "unknown bare animation %s\n", qPrintable(item));
            return 2;
        }
        w->move(60, y);
        y += w->height() + 20;
    }
    window.show();
    turnLoopFor(kSettleMs);
    measureAndPrint(counter);
    return 0;
}

struct Run
{
    double share = -1;
    double paintsPerSecond = 0;
    std::string painted;
};

Run runFresh(const char *self, std::vector<std::string> args)
{
    Run r;
    const std::optional<QByteArray> printed = bench::runFreshProcess(self, std::move(args));
    if (!printed)
        return r;
    const QByteArray &text = *printed;
    const QList<QByteArray> parts = text.trimmed().split(' ');
    if (parts.size() < 3)
        return r;
    r.share = parts[0].toDouble();
    r.paintsPerSecond = parts[1].toDouble();
    r.painted = text.trimmed().mid(parts[0].size() + parts[1].size() + 2).toStdString();
    return r;
}

struct Case
{
    const char *name;
    const char *route;
    std::string state; // a sample state file, or "-" for none
    const char *bare;  // the animations it runs, or nullptr where nothing moves
    const char *bareWide = nullptr; // at 1920 x 1080, where they differ
};

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && QByteArrayView(argv[1]) == "--page")
        return runPage(argc, argv, QString::fromLocal8Bit(argv[2]), argv[3], windowSize(argv[4]));
    if (argc == 4 && QByteArrayView(argv[1]) == "--bare")
        return runBare(argc, argv, QString::fromLocal8Bit(argv[2]), windowSize(argv[3]));
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <sample state> [case name or window size ...]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "no X display: run under Xvfb (tools/bench does)\n");
        return 2;
    }
    // Signed in with the sample state, signed out with none; the zone cards
    // show for the sample's zones with no zone chosen.
    QTemporaryDir scratch;
    const QString zonesState = scratch.filePath(QStringLiteral("zones.json"));
    {
        QFile in(QString::fromLocal8Bit(argv[1]));
        QJsonObject state;
        if (in.open(QIODevice::ReadOnly))
            state = QJsonDocument::fromJson(in.readAll()).object();
        for (const char *key : {"device", "gameZoneCode", "gameServer"})
            state.remove(QLatin1String(key));
        QFile out(zonesState);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(state).toJson()) < 0)
            return 1;
    }
    const std::string signedIn = argv[1];
    const std::string signedOut = "-";
    const std::string zones = zonesState.toStdString();
    // The rail of a signed-in page pulses "Is not synchronized.." and shows the
    // sample's download in its panel; signed out, the rail pulses alone.
    const std::vector<Case> cases = {
        {"starting page, code form", "StartingPage", signedOut, "rainbow-line+glow"},
        {"starting page, zone cards", "StartingPage", zones, "rainbow-zones"},
        {"games page, signed out", "GamesPage", signedOut, "pulse"},
        {"news page, signed out", "NewsPage", signedOut, "pulse"},
        {"versions page, signed out", "VersionsPage", signedOut, "pulse+rainbow-bubble"},
        {"knowledge base, signed out", "WikiPage", signedOut, "pulse"},
        {"support page, signed out", "SupportPage", signedOut, "pulse"},
        {"settings page, signed out", "SettingsPage", signedOut, "pulse", "pulse+logo"},
        {"games page", "GamesPage", signedIn, "pulse+download-frame+rainbow-frame+shimmer"},
        {"news page", "NewsPage", signedIn, "pulse+download-frame"},
        {"versions page", "VersionsPage", signedIn, "pulse+download-frame+rainbow-frame+rainbow-bubble"},
        {"knowledge base", "WikiPage", signedIn, "pulse+download-frame"},
        {"support page", "SupportPage", signedIn, "pulse+download-frame"},
        {"settings page", "SettingsPage", signedIn, "pulse+download-frame", "pulse+download-frame+logo"},
        {"devices page", "DevicesPage", signedIn, "pulse+download-frame+dot"},
    };
    std::printf("\nIdle pages: the launcher's window left alone on each page at 1024x800 and at 1920x1080 (no video "
                "address, nothing arriving, nothing hovered), its process's CPU over %d s after %d s of settling, "
                "beside a bare Qt program of the same size playing the same animations; median of %d fresh processes each (goal: 2%% where nothing moves, "
                "1.5 x the bare program where something does)\n\n",
                kMeasureMs / 1000, kSettleMs / 1000, kRounds);
    std::printf("| %-38s | %-52s | %8s | %8s | %6s | %8s | %-60s | %-17s |\n", "page", "bare program runs",
                "launcher", "bare", "x bare", "paints/s", "most painted (per s)", "load (1/5/15)");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(40, '-').c_str(), std::string(54, '-').c_str(),
                std::string(10, '-').c_str(), std::string(10, '-').c_str(), std::string(8, '-').c_str(),
                std::string(10, '-').c_str(), std::string(62, '-').c_str(), std::string(19, '-').c_str());
    std::fflush(stdout);
    // Arguments after the state pick rows by a part of their name, a window size, or both.
    const std::vector<std::string> picks(argv + 2, argv + argc);
    const auto chosen = [&picks](const std::string &name, const std::string &size) {
        const auto isSize = [](const std::string &pick) { return pick.find('x') != std::string::npos && std::isdigit(pick[0]); };
        bool anyName = false, anySize = false, nameMatch = false, sizeMatch = false;
        for (const std::string &pick : picks) {
            if (isSize(pick)) {
                anySize = true;
                sizeMatch = sizeMatch || pick == size;
            } else {
                anyName = true;
                nameMatch = nameMatch || name.find(pick) != std::string::npos;
            }
        }
        return (!anyName || nameMatch) && (!anySize || sizeMatch);
    };
    bool failed = false;
    std::map<std::string, std::vector<double>> bareRuns;
    // Each page at the window's least size and at full screen: the settings
    // logo, for one, shows only on a wide window.
    for (const char *size : {"1024x800", "1920x1080"}) {
        const bool wide = QByteArrayView(size) != "1024x800";
        for (const Case &c : cases) {
            if (!chosen(c.name, size))
                continue;
            const char *bare = wide && c.bareWide ? c.bareWide : c.bare;
            const std::string bareKey = bare ? std::string(bare) + " " + size : std::string();
            std::vector<double> launcher;
            Run last;
            for (int round = 0; round < kRounds; ++round) {
                const Run r = runFresh(argv[0], {"--page", c.route, c.state, size});
                if (r.share < 0) {
                    failed = true;
                    break;
                }
                launcher.push_back(r.share);
                last = r;
                // A bare program's figure is measured with the first page that runs its animations.
                if (bare && bareRuns[bareKey].size() < size_t(kRounds)) {
                    const Run b = runFresh(argv[0], {"--bare", bare, size});
                    if (b.share >= 0)
                        bareRuns[bareKey].push_back(b.share);
                }
            }
            const std::string name = std::string(c.name) + (wide ? ", 1920x1080" : "");
            if (launcher.size() != size_t(kRounds)) {
                std::printf("| %-38s | MISSING: a run failed (see above)\n", name.c_str());
                continue;
            }
            char bareFigure[16] = "-";
            char ratio[16] = "-";
            const double share = bench::median(launcher);
            if (bare && !bareRuns[bareKey].empty()) {
                const double bareShare = bench::median(bareRuns[bareKey]);
                std::snprintf(bareFigure, sizeof bareFigure, "%.1f %%", bareShare);
                std::snprintf(ratio, sizeof ratio, "%.1f", bareShare > 0 ? share / bareShare : 0);
            }
            std::printf("| %-38s | %-52s | %6.1f %% | %8s | %6s | %8.0f | %-60s | %-17s |\n", name.c_str(),
                        bare ? bare : "nothing moves", share, bareFigure, ratio, last.paintsPerSecond,
                        last.painted.c_str(), bench::loadAverage().c_str());
            std::fflush(stdout);
        }
    }
    return failed ? 1 : 0;
}

#pragma once
// The credits crawl and the panel's decorations, drawn by one widget in one
// paint pass: star streaks flying out of the centre and slowing to rest, the
// intro line, the credits text rising on a tilted plane, the portrait circle,
// three flying logos with their flames, and after the crawl the space station,
// the small ship and three starships. Every value is a function of the time on
// one clock; one 60 Hz timer runs while the widget is shown. It also plays the
// two credits tracks, alternating, on the process's audio player.
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class AudioPlayer;

// One star streak on a ray from the centre.
struct Stripe
{
    double x = 400, y = 400, dx = 1, dy = 0, maxLength = 100, strokeWidth = 1, speed = 4;

    static Stripe random(QRandomGenerator &random, double maxLength);
    // One step at 60 Hz times `factor`; back to the centre once off the area.
    void update(double factor);
};

class TitlesWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSize = 800;
    static constexpr int kLayers = 100;
    static constexpr int kStripesPerLayer = 2;
    static constexpr double kCrawlSeconds = 80;

    struct Params
    {
        QString text;   // the credits
        double volume = 0; // the app's 0..100 setting
        QString title;  // the intro line
        QStringList portraits; // ":/..." assets or http(s) addresses
        QStringList tracks;    // asset names of the music
    };

    // One line of the crawl's text as glyph outlines, with its place in the text box.
    struct TextLine
    {
        QPainterPath path;
        double top = 0, bottom = 0;
    };

    enum class Decoration { SpaceStation, SmallShip, Starship1, Starship2, Starship3 };

    explicit TitlesWidget(const Params &params, QWidget *parent = nullptr);
    ~TitlesWidget() override;

    // Tests and the benchmark set the clock (milliseconds since the start) and
    // step it with tick().
    void setClockForTesting(std::function<qint64()> nowMs);
    void tick();
    double seconds() const { return m_seconds; }

    // The timeline at the current time.
    double crawlPosition() const;    // 0.333 down to -0.8, again every 80 s
    double introOpacity() const;     // 1 for 3 s, gone at 6 s
    double crawlSpeed() const;       // 1 down to 0 over 80 s
    bool showsPortrait() const;
    int portraitIndex() const;
    // Whether the portrait of address is ready, or shows the plain circle for good.
    bool portraitReady(const QString &address) const { return !m_portraits.value(address).isNull(); }
    bool portraitFailed(const QString &address) const { return m_portraitFailed.contains(address); }
    double decorationOpacity(Decoration decoration) const;
    QPointF spaceStationOffset() const;
    const std::array<Stripe, kStripesPerLayer> &stripes(int layer) const { return m_stripes.at(layer); }
    QSizeF textSize() const { return m_textSize; }

    // Where the crawl's plane puts the text: the text box centred in the area,
    // moved down by position x 800, tilted about the box's top centre.
    static QTransform crawlTransform(const QSizeF &textBox, double position);

    int currentTrackIndex() const { return m_trackIndex; }
    bool isPlaying() const { return m_isPlaying; }
    const Params &params() const { return m_params; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void initializeAudio();
    void playNextTrack();
    void fallBackToNextTrack();
    void prepareImages();
    void loadPortrait(const QString &address);
    void paintStreaks(QPainter &painter);
    void paintPortrait(QPainter &painter);
    void paintCrawl(QPainter &painter);
    void paintLogoGroup(QPainter &painter, int group);
    void paintDecorations(QPainter &painter);

    Params m_params;
    std::function<qint64()> m_clock;
    QElapsedTimer m_elapsed;
    QTimer m_frameTimer;
    double m_seconds = 0;
    double m_lastStepSeconds = 0;
    QRandomGenerator m_random;
    std::vector<std::array<Stripe, kStripesPerLayer>> m_stripes;

    QList<TextLine> m_textLines;
    QSizeF m_textSize;
    QImage m_titleImage;
    QPixmap m_logoWhite, m_logoVertical, m_flame, m_station, m_smallShip, m_starship;
    static constexpr int kFlameFrames = 6;
    std::array<std::array<QPixmap, kFlameFrames>, 2> m_flameFrames; // logo and flame, 120 and 200 wide
    QImage m_shimmerBuffer; // the station's shimmer, reused every frame
    QPixmap m_portraitShadow;
    QHash<QString, QPixmap> m_portraits; // round, 100 x 100; null while loading
    QHash<QString, bool> m_portraitFailed;

    QPointer<AudioPlayer> m_player;
    int m_trackIndex = 0;
    bool m_isPlaying = false;
    bool m_canFallBack = true; // until the first track ends or has given way
    bool m_disposed = false;
};

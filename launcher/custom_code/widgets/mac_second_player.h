#pragma once
// The video player the screens choose on macOS: a network video player with
// the given volume and looping. On this platform it shows a notice instead
// of the picture.
#include <QPointer>
#include <QWidget>

#include <QAudioOutput>
class QLabel;
#include <QMediaPlayer>

class MacSecondPlayer : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        QString videoUrl;
        double volume = 0; // clamped to 0..100 when the player starts
        bool looping = false;
    };

    explicit MacSecondPlayer(Params params, QWidget *parent = nullptr);
    ~MacSecondPlayer() override;

    // A new address replaces the video player; a new volume is not applied here.
    void setParams(const Params &params);

    double volume() const { return m_volume; }
    QMediaPlayer *player() const { return m_player; }
    QLabel *notice() const { return m_notice; }

signals:
    void initialized();
    // "Failed to load video: " and the error, as the operator sees it.
    void failed(const QString &text);

private:
    void openPlayer();
    void releasePlayer();
    void onFailure(const QString &error);

    Params m_params;
    double m_volume;
    QLabel *m_notice;
    QPointer<QMediaPlayer> m_player;
    QPointer<QAudioOutput> m_audio;
    bool m_initialised = false;
};

#pragma once
// The real audio player: Qt Multimedia (GStreamer here, Media Foundation on
// Windows) playing asset files.
#include "launcher/custom_code/audio/audio_player.h"

class QAudioOutput;
class QMediaPlayer;

class MediaAudioPlayer : public AudioPlayer
{
    Q_OBJECT
public:
    explicit MediaAudioPlayer(QObject *parent = nullptr);

    void stop() override;
    void setVolume(double volume) override;
    bool playAsset(const QString &asset) override;

    // The file behind an asset name.
    static QString assetPath(const QString &asset);
    QMediaPlayer *mediaPlayer() const { return m_player; }

private:
    QMediaPlayer *m_player;
    QAudioOutput *m_output;
};

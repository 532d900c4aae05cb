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
    // `assetFolder` "" is the assets folder beside the program.
    explicit MediaAudioPlayer(QObject *parent = nullptr, const QString &assetFolder = QString());

    void stop() override;
    void setVolume(double volume) override;
    bool playAsset(const QString &asset) override;

    // The file behind an asset name.
    QString assetPath(const QString &asset) const;
    QMediaPlayer *mediaPlayer() const { return m_player; }
    QAudioOutput *audioOutput() const { return m_output; }

private:
    void reportFailure(const QString &why);

    QMediaPlayer *m_player;
    QAudioOutput *m_output;
    QString m_assetFolder;
    bool m_failureReported = false;
};

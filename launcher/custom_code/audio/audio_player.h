#pragma once
// The one audio player of the process, for the assets the credits play: stop,
// volume, play an asset, and signals when a track has played to its end or
// could not be played after all. Tests put a fake in its place.
#include <QObject>
#include <QString>

class AudioPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void stop() = 0;
    // 0 (silent) to 1.
    virtual void setVolume(double volume) = 0;
    // Starts an asset such as "audios/credits_theme_1.mp3" from the assets
    // folder beside the program; false when it cannot be started. A file that
    // starts but does not decode is reported later, by trackFailed.
    virtual bool playAsset(const QString &asset) = 0;

    // The process's player, made on first use and owned by the application.
    static AudioPlayer *instance();
    // Replaces it (not owned); null brings the real one back.
    static void setInstanceForTesting(AudioPlayer *player);

signals:
    void trackEnded();
    // The asset last started cannot be played (not decodable, no audio); at
    // most once for each playAsset.
    void trackFailed();
};

// The real player, Qt Multimedia's (media_audio_player.cpp).
AudioPlayer *createMediaAudioPlayer(QObject *parent);

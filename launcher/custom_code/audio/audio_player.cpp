/*
 * Hands out the process's audio player: the test replacement while one is set and still alive,
 * otherwise a real player made on first use and made again if it was destroyed.
 */
#include "launcher/custom_code/audio/audio_player.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
QPointer<AudioPlayer> &replacement()
{
    static QPointer<AudioPlayer> player;
    return player;
}
} // namespace

AudioPlayer *AudioPlayer::instance()
{
    if (replacement())
        return replacement();
    static QPointer<AudioPlayer> real;
    if (!real)
        real = createMediaAudioPlayer(QCoreApplication::instance());
    return real;
}

void AudioPlayer::setInstanceForTesting(AudioPlayer *player)
{
    replacement() = player;
}

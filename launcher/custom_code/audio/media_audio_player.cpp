/*
 * Plays asset files through one QMediaPlayer and its audio output, both children of this object.
 * playAsset resets the failure flag and starts the source. The player's status and error signals
 * then feed trackEnded or reportFailure, and reportFailure lets at most one trackFailed through
 * for each started asset.
 */
#include "launcher/custom_code/audio/media_audio_player.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

MediaAudioPlayer::MediaAudioPlayer(QObject *parent, const QString &assetFolder)
    : AudioPlayer(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this)),
      m_assetFolder(assetFolder.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets"))
                                          : assetFolder)
{
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            emit trackEnded();
        else if (status == QMediaPlayer::InvalidMedia)
            reportFailure(QStringLiteral("invalid media"));
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString &text) { reportFailure(text); });
}

QString MediaAudioPlayer::assetPath(const QString &asset) const
{
    return QDir(m_assetFolder).filePath(asset);
}

void MediaAudioPlayer::stop()
{
    m_player->stop();
}

void MediaAudioPlayer::setVolume(double volume)
{
    // Out-of-range volumes are clamped: 1.5 plays at 1, and -0.2 plays at 0.
    m_output->setVolume(float(qBound(0.0, volume, 1.0)));
}

bool MediaAudioPlayer::playAsset(const QString &asset)
{
    const QString path = assetPath(asset);
    // A missing asset is logged and returns false without trackFailed, because no new source is
    // set.
    if (!QFileInfo(path).isFile()) {
        qWarning().noquote() << "Audio player: no asset" << path;
        return false;
    }
    m_failureReported = false;
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
    // Only an error already present right after play() makes this false; later decoding errors
    // arrive through the signals.
    return m_player->error() == QMediaPlayer::NoError;
}

// The media backends report a file they cannot decode only after play(),
// as an error, an invalid status or both: the first of them counts.
void MediaAudioPlayer::reportFailure(const QString &why)
{
    // Signals that arrive while no source has been set are ignored.
    if (m_failureReported || m_player->source().isEmpty())
        return;
    m_failureReported = true;
    qWarning().noquote() << "Audio player:" << m_player->source().toLocalFile() << why;
    emit trackFailed();
}

AudioPlayer *createMediaAudioPlayer(QObject *parent)
{
    return new MediaAudioPlayer(parent);
}

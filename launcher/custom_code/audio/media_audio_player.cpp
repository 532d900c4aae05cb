#include "launcher/custom_code/audio/media_audio_player.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

MediaAudioPlayer::MediaAudioPlayer(QObject *parent)
    : AudioPlayer(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            emit trackEnded();
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [](QMediaPlayer::Error, const QString &text) {
        qWarning().noquote() << "Audio player:" << text;
    });
}

QString MediaAudioPlayer::assetPath(const QString &asset)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/") + asset);
}

void MediaAudioPlayer::stop()
{
    m_player->stop();
}

void MediaAudioPlayer::setVolume(double volume)
{
    m_output->setVolume(float(qBound(0.0, volume, 1.0)));
}

bool MediaAudioPlayer::playAsset(const QString &asset)
{
    const QString path = assetPath(asset);
    if (!QFileInfo(path).isFile()) {
        qWarning().noquote() << "Audio player: no asset" << path;
        return false;
    }
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
    return m_player->error() == QMediaPlayer::NoError;
}

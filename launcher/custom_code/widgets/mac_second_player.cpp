/*
 * Opens a QMediaPlayer with an audio output for the address in the params, and starts playback
 * once the media is loaded or buffered. Failure is reported once per address, through the failed
 * signal, a warning log and a deferred snack bar. m_initialised is the gate shared by the status
 * and error handlers. A new address releases the old player and opens a fresh one; no video output
 * is set, so the widget shows only its notice.
 */
#include "launcher/custom_code/widgets/mac_second_player.h"

#include "launcher/custom_code/widgets/snack_bar.h"
#include "launcher/quorvin/web_content.h"
#include "qv_commons/web_address.h"
#include "qv_theme/quorvin_theme.h"

#include <QAudioOutput>
#include <QDebug>
#include <QLabel>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

MacSecondPlayer::MacSecondPlayer(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_notice(new QLabel(this))
{
    // A non-finite volume becomes 0 and others are clamped, for example 150 becomes 100; m_volume
    // is then fixed for this widget's lifetime.
    m_volume = std::isfinite(m_params.volume) ? std::clamp(m_params.volume, 0.0, 100.0) : 0.0;
    QVTextStyle style = QuorvinTheme::of(this).bodyMedium();
    style.color = QuorvinTheme::of().info;
    style.fontSize = 16;
    style.applyTo(m_notice);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setText(QStringLiteral("Supported only on macOS..."));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_notice, 0, Qt::AlignCenter);
    openPlayer();
}

MacSecondPlayer::~MacSecondPlayer()
{
    releasePlayer();
}

void MacSecondPlayer::setParams(const Params &params)
{
    const bool newAddress = params.videoUrl != m_params.videoUrl;
    m_params.videoUrl = params.videoUrl;
    m_params.looping = params.looping;
    if (newAddress) {
        releasePlayer();
        openPlayer();
    }
}

void MacSecondPlayer::openPlayer()
{
    // Cleared for each address, so the new player can start, or report a failure, once.
    m_initialised = false;
    const QUrl url(m_params.videoUrl);
    if (!isWebAddress(url)) {
        onFailure(QStringLiteral("unsupported address ") + m_params.videoUrl);
        return;
    }
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(m_player);
    m_audio->setVolume(float(m_volume / 100.0));
    m_player->setAudioOutput(m_audio);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // A player that already started or failed ignores later status changes, so a Buffered
        // status after Loaded does not call play() again.
        if (m_initialised || !m_player)
            return;
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
            m_initialised = true;
            // The looping setting is read only here, at load, so a setParams call with the same
            // address leaves the current loop mode as it is.
            m_player->setLoops(m_params.looping ? QMediaPlayer::Infinite : QMediaPlayer::Once);
            m_player->play();
            update();
            qInfo().noquote() << "Video initialized, volume set to: " + QString::number(m_volume);
            emit initialized();
        } else if (status == QMediaPlayer::InvalidMedia) {
            onFailure(m_player->errorString());
        }
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
        // Errors after the first load or failure are dropped; onFailure has already set
        // m_initialised.
        if (!m_initialised)
            onFailure(text);
    });
    m_player->setSource(url);
}

void MacSecondPlayer::onFailure(const QString &error)
{
    m_initialised = true; // one report per address
    const QString text = QStringLiteral("Failed to load video: ") + error;
    emit failed(text);
    qWarning().noquote() << "Error initializing video: " + error;
    // On the next turn, so a player failing while it is built reports in its window.
    QPointer<MacSecondPlayer> self(this);
    QTimer::singleShot(0, this, [self, text] {
        if (self)
            showSnackBar(self, text, 4000, QuorvinTheme::of().neutralNotice, QuorvinTheme::of().info);
    });
}

void MacSecondPlayer::releasePlayer()
{
    if (m_player) {
        // Disconnecting before stop() keeps signals from the player being torn down out of this
        // widget's handlers; the audio output is the player's child and goes with it.
        m_player->disconnect(this);
        m_player->stop();
        m_player->deleteLater();
    }
    m_player = nullptr;
    m_audio = nullptr;
}

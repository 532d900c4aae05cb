/*
 * Builds the trailer dialog: a video player covering the whole widget when one is made, with a top
 * row of a localized text, the game's title and a close button laid over it. On platform index 0 a
 * MacSecondPlayer is always made; otherwise a web player is made only for a usable address and an
 * available factory. refresh rewrites the texts and passes the app's volume to a running web
 * player, on every app state change and language change.
 */
#include "launcher/dialogs/game_info_dialog/game_info_dialog_widget.h"

#include "launcher/app_state.h"
#include "launcher/custom_code/widgets/mac_second_player.h"
#include "launcher/dialogs/game_info_dialog/game_info_dialog_model.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/widgets/close_button_widget/close_icon_button.h"
#include "qv_commons/quorvin_util.h"
#include "qv_theme/quorvin_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
const QColor kBackground = QuorvinTheme::of().primaryBackground;
const QColor kPlayerColor = QuorvinTheme::of().alternate;
} // namespace

std::optional<QString> GameInfoDialogWidget::trailerAddress(const GameMetadataStruct &game)
{
    const JsonFieldResult found = getJsonField(game.toJsonObject(), QStringLiteral("$.video_url_hd"));
    // A missing field and a non-string value both give std::nullopt.
    if (!found.value || !found.value->isString())
        return std::nullopt;
    return found.value->toString();
}

GameInfoDialogWidget::GameInfoDialogWidget(const GameMetadataStruct &game, QWidget *parent)
    : QWidget(parent), m_game(game)
{
    m_model = createModel<GameInfoDialogModel>(this);
    setObjectName(QStringLiteral("GameInfoDialog"));

    const std::optional<QString> address = trailerAddress(m_game);
    const QVAppState *state = QVAppState::instance();
    if (state->platformIndex == 0) {
        MacSecondPlayer::Params p;
        // This player is made even without an address, then with a fixed placeholder address.
        p.videoUrl = address && !address->isEmpty() ? *address : QStringLiteral("https:\\\\");
        p.volume = state->volume();
        p.looping = false;
        m_macPlayer = new MacSecondPlayer(p, this);
    } else if (address && !address->trimmed().isEmpty() && *address != QLatin1String("null")) {
        // A game without a trailer gets no player at all: the bare background
        // says more than an error box about the address "null".
        if (QVWebContentFactory *web = web_content::factory()) {
            QVVideoPlayerParams p;
            p.videoUrl = *address;
            p.backgroundColor = kPlayerColor;
            p.loadingColor = kPlayerColor;
            p.volume = state->volume();
            p.removeScriptOnDispose = false;
            m_player = web->createVideoPlayer(p, this);
            // player() checks this guarded pointer, so it returns null once the module's widget is
            // destroyed.
            m_playerWidget = m_player->widget();
        }
    }

    // The top row is placed by resizeEvent, not by a layout, so it can sit over the player.
    m_topRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_topRow);
    row->setContentsMargins(0, 16, 16, 0);
    row->setSpacing(0);
    m_emptyText = new QLabel(m_topRow);
    m_emptyText->setTextFormat(Qt::PlainText);
    row->addWidget(m_emptyText, 0, Qt::AlignTop);
    row->addStretch(1);

    m_title = new QLabel(m_topRow);
    m_title->setObjectName(QStringLiteral("gameInfoTitle"));
    m_title->setTextFormat(Qt::PlainText); // the backend's text
    QVTextStyle titleStyle = QuorvinTheme::of(this).titleLarge();
    titleStyle.fontFamily = QuorvinTheme::kDisplayFont;
    titleStyle.applyTo(m_title);
    row->addWidget(m_title, 0, Qt::AlignTop);
    row->addStretch(1);

    m_close = makeCloseIconButton(this, m_topRow, [this] { emit closeRequested(); });
    m_close->setObjectName(QStringLiteral("gameInfoClose"));
    row->addWidget(m_close, 0, Qt::AlignTop);

    connect(QVAppState::instance(), &QVAppState::changed, this, &GameInfoDialogWidget::refresh);
    QVLanguageController::follow(this, [this] { refresh(); });
    refresh();
}

GameInfoDialogWidget::~GameInfoDialogWidget()
{
    m_model->maybeDispose();
}

void GameInfoDialogWidget::refresh()
{
    m_emptyText->setText(QVLocalizations::of(this).getText(QStringLiteral("cotw6ytk")));
    const QString title = m_game.title();
    // An empty title shows "-".
    m_title->setText(title.isEmpty() ? QStringLiteral("-") : title);
    // Only the volume of a running player follows the app state.
    const double volume = QVAppState::instance()->volume();
    // Only the web player gets the new volume; the MacSecondPlayer keeps the one it was made with.
    if (QVVideoPlayer *shown = player()) {
        QVVideoPlayerParams p = shown->params();
        p.volume = volume;
        shown->setParams(p);
    }
}

void GameInfoDialogWidget::resizeEvent(QResizeEvent *)
{
    // The players take the full rect, and the row takes its preferred height and is raised above
    // them.
    if (m_playerWidget)
        m_playerWidget->setGeometry(rect());
    if (m_macPlayer)
        m_macPlayer->setGeometry(rect());
    m_topRow->setGeometry(0, 0, width(), m_topRow->sizeHint().height());
    m_topRow->raise();
}

void GameInfoDialogWidget::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), kBackground);
}

/*
 * Builds the games page: a scrolling list of game cards in an available group and an unavailable
 * group, a loading overlay, Start and Stop panels floating at the bottom right, and a reload
 * button on the rail. refresh() reads the app state and the page model and pushes them into every
 * widget. It runs on app-state, start-script and language changes, on panel hover and after each
 * server check. Loading the page reloads the data and then polls the server periodically. Start
 * checks the version and folder, may run the server script through the launch dialog, and may
 * start the admin app. Stop ends any start script before running the kill script.
 */
#include "launcher/pages/games_page/games_page_widget.h"

#include "launcher/actions/reload_data.h"
#include "launcher/actions/version_folders.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/process_job.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/actions/server_start_run.h"
#include "launcher/custom_code/widgets/rainbow_animated_widget.h"
#include "launcher/dialogs/change_log_dialog/show_change_log_dialog.h"
#include "launcher/dialogs/game_info_dialog/show_game_info_dialog.h"
#include "launcher/dialogs/launch_dialog/show_launch_dialog.h"
#include "launcher/pages/games_page/control_panel.h"
#include "launcher/pages/games_page/control_panels_column.h"
#include "launcher/pages/games_page/game_card_widget.h"
#include "launcher/pages/games_page/game_cards_box.h"
#include "launcher/pages/games_page/games_page_model.h"
#include "launcher/pages/games_page/near_view_pictures.h"
#include "launcher/pages/games_page/start_frame_cover.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/quorvin/rounded_box.h"
#include "launcher/widgets/border_widget2/border_widget2_widget.h"
#include "launcher/widgets/flow_layout/flow_layout.h"
#include "launcher/widgets/side_nav/side_nav_model.h"
#include "qv_commons/display_text.h"
#include "qv_commons/loading_indicator.h"
#include "qv_commons/timed_passes.h"
#include "qv_theme/plain_label.h"
#include "qv_theme/quorvin_theme.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <limits>

namespace {
// These are namespace-level constants, read from the theme once when the program starts.
const QColor kAccent = QuorvinTheme::of().primary;
const QColor kPanelColor = QuorvinTheme::of().clay;
const QColor kPanelBorder = QuorvinTheme::of().simon;
const QColor kDivider = QuorvinTheme::of().simon2;
const QColor kIdleFill = QuorvinTheme::of().alternate;
const QColor kIdleText = QuorvinTheme::of().secondaryText;
constexpr int kPanelWidth = 220;
constexpr int kPanelHeight = 90;
constexpr double kPanelRadius = 16;
// The panel column's margin that leaves room for the panels' shadows. placeOverlays shifts the
// column by it, so the panels themselves still end the gap away from the body's edge.
constexpr int kPanelShadow = 8;
constexpr int kPanelGap = 24; // from the body's right and bottom edges, and above the panels

// These are relative to a version folder. currentFolderRule().gameFilePath joins them with the
// current version's name.
const QString kServerScript = QStringLiteral("Windows_Server\\Run.bat");
const QString kKillScript = QStringLiteral("Windows_Server\\Kill.bat");
const QString kAdminApp = QStringLiteral("Windows_Admin\\HolvaneGamesClient.exe");

// Returns the entry for the current language from the given map.
QString errorTitle(const QVLocalizations &loc)
{
    return loc.getVariableText({{"en", QStringLiteral("Error")},
                                {"ru", QStringLiteral("Ошибка")},
                                {"es", QStringLiteral("Error")},
                                {"de", QStringLiteral("Fehler")},
                                {"zh_Hans", QStringLiteral("错误")},
                                {"pt", QStringLiteral("Erro")}});
}

// An alert that is not awaited: the native box blocks, so it is shown from
// the event loop.
void postAlert(const QString &title, const QString &text)
{
    // Queued on the application object, so the alert appears on a later turn of the event loop,
    // after the caller has returned. Title and text are captured by value.
    QMetaObject::invokeMethod(qApp, [title, text] { showOkPlatformAlert(title, text); },
                              Qt::QueuedConnection);
}

// A 1-px line whose background is painted from its palette's Window colour. Auto-fill is what
// makes that colour show.
QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, kDivider);
    line->setPalette(p);
    return line;
}

// The running line's dot, fading in and out. It paints its fade itself, on
// the clock of a page-load effect that is not installed: an installed fade
// takes the dot's picture on every frame, and taking it makes Qt walk every
// widget of the window first.
class PulsingDot : public QWidget
{
public:
    // The effect is parented to the dot but never installed. Each value change of its animation
    // repaints the dot, and paintEvent reads the current opacity.
    PulsingDot(const AnimationInfo &pulse, QWidget *parent) : QWidget(parent), m_pulse(new PageLoadEffect(pulse, this))
    {
        setFixedSize(12, 12);
        connect(m_pulse->animation(), &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    PageLoadEffect *pulse() const { return m_pulse; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_pulse->currentOpacity());
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(QRectF(rect()));
    }

private:
    PageLoadEffect *m_pulse;
};

// 220-48 = 172 wide and 42 tall. Placed at (24, 24) in a 220×90 panel, this leaves 24 px on the
// left and right and 90-24-42 = 24 px below.
QVButtonOptions panelButtonOptions(bool bold)
{
    QVButtonOptions o;
    QVTextStyle label = QuorvinTheme::of().titleSmall();
    label.fontFamily = QuorvinTheme::kDisplayFont;
    label.fontWeight = bold ? 600 : 400;
    label.color = QuorvinTheme::of().info;
    o.textStyle = label;
    o.height = 42;
    o.width = kPanelWidth - 48;
    o.color = kAccent;
    o.iconColor = QuorvinTheme::of().info;
    o.iconPadding = QMarginsF(0, 0, 8, 0);
    o.disabledColor = kIdleFill;
    o.disabledTextColor = kIdleText;
    o.borderRadius = QVCornerRadii::all(8);
    return o;
}

// Games are matched by id, not by their whole data. With nothing hovered the result is false.
bool sameGame(const std::optional<GameMetadataStruct> &hovered, const GameMetadataStruct &game)
{
    return hovered && hovered->id() == game.id();
}
} // namespace

// The model is made first because the page frame is handed its side-nav model.
GamesPageWidget::GamesPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("GamesPage"));
    m_model = createModel<GamesPageModel>(this);
    // The shimmer reads m_shimmerColor only when it runs. It stays transparent until the first
    // refresh has picked a colour.
    m_animations.insert(QStringLiteral("buttonOnPageLoadAnimation"),
                        buttonShimmerAnimation([this] { return m_shimmerColor.value_or(Qt::transparent); }));
    m_animations.insert(QStringLiteral("containerOnPageLoadAnimation"), pulsingFadeAnimation());

    // Card creation is spread over timed passes, so a long list does not block the window while it
    // is built.
    m_cardPasses = new TimedPasses(this);
    m_frame = setUpPageFrame(this, m_model->sideNavModel, 1, [this] { refresh(); });
    buildContent();

    connect(QVAppState::instance(), &QVAppState::changed, this, [this] { refresh(); });
    connect(ServerStartRun::instance(), &ServerStartRun::changed, this, [this] { refresh(); });
    QVLanguageController::follow(this, [this] { refresh(); });
    refresh();
    // Deferred to the event loop, so loading starts after the constructor returns and the page is
    // in place.
    QTimer::singleShot(0, this, [this] { onPageLoad(); });
}

// The timer is cancelled first so no further tick calls checkServer on a page being destroyed.
// Then the model is disposed.
GamesPageWidget::~GamesPageWidget()
{
    if (m_model->serverCheckTimer)
        m_model->serverCheckTimer->cancel();
    m_model->dispose();
}

// The body holds the heading and the scroll area in a layout. The loading overlay and the panels
// are free children on top, placed by placeOverlays whenever the body resizes or shows.
void GamesPageWidget::buildContent()
{
    auto *body = new QWidget(m_frame.content);
    body->setObjectName(QStringLiteral("gamesBody"));
    body->installEventFilter(this);
    m_frame.layout->addWidget(body, 1);
    // The list reaches the body's right edge: its scroll bar runs in the
    // 24-wide gutter right of the control panels, not under them.
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 32, 0, 0);
    column->setSpacing(16);

    m_availableHeading = makePlainLabel(body, QuorvinTheme::of(this).headlineSmall());
    m_availableHeading->setObjectName(QStringLiteral("availableGamesHeading"));
    // The heading ends 24 px short of the body's right edge, as the cards do.
    m_availableHeading->setContentsMargins(0, 0, kPanelGap, 0);
    column->addWidget(m_availableHeading);

    m_scroll = new QScrollArea(body);
    m_scroll->setObjectName(QStringLiteral("gamesScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list's width follows the viewport, so the flow layouts rewrap their cards when the
    // window changes width.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    // The list has no parent until setWidget hands it to the scroll area.
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("gamesList"));
    auto *listColumn = new QVBoxLayout(list);
    m_listColumn = listColumn;
    // The margins, room to scroll the last row clear of the panels and the
    // scroll bar's gutter, are set where the panels are placed.
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(24);
    m_availableDivider = divider(list);
    listColumn->addWidget(m_availableDivider);
    m_availableCardsBox = new GameCardsBox(list);
    m_availableCards = new FlowLayout(m_availableCardsBox, 24);
    listColumn->addWidget(m_availableCardsBox);

    m_unavailableRow = new QWidget(list);
    auto *unavailableColumn = new QVBoxLayout(m_unavailableRow);
    unavailableColumn->setContentsMargins(0, 0, 0, 0);
    unavailableColumn->setSpacing(16);
    m_unavailableHeading = makePlainLabel(m_unavailableRow, QuorvinTheme::of(this).headlineSmall());
    m_unavailableHeading->setObjectName(QStringLiteral("unavailableGamesHeading"));
    unavailableColumn->addWidget(m_unavailableHeading);
    unavailableColumn->addWidget(divider(m_unavailableRow));
    listColumn->addWidget(m_unavailableRow);
    // This box is separate from m_unavailableRow, so the heading and divider row and the cards can
    // be shown or hidden on their own.
    m_unavailableCardsBox = new GameCardsBox(list);
    m_unavailableCards = new FlowLayout(m_unavailableCardsBox, 24);
    listColumn->addWidget(m_unavailableCardsBox);
    // The stretch keeps short groups at the top of the list.
    listColumn->addStretch(1);
    m_scroll->setWidget(list);
    // Transparent by its attribute, not by a style sheet: a sheet on the
    // list reaches every widget of every card, and its style cache held
    // about 130 KB a card (2,000 cards: 260 MB) and slowed each card's polish.
    list->setAutoFillBackground(false);
    // A list that grows by a pass of cards repaints only what it gained: as
    // it was, every pass repainted the cards in view (2,000 cards: 1,380
    // card paints while building, now about 130). The list paints nothing of
    // its own, and a box's shadows follow their cards' moves.
    for (QWidget *grows : {list, m_availableCardsBox, m_unavailableCardsBox})
        grows->setAttribute(Qt::WA_StaticContents);
    // Cards are handed to it as they are made and cleared from it when the list is rebuilt.
    m_cardPictures = new NearViewPictures(m_scroll);

    // Loading overlay, centred over the list.
    m_loadingOverlay = new QWidget(body);
    m_loadingOverlay->setObjectName(QStringLiteral("gamesLoadingOverlay"));
    auto *loading = new QVBoxLayout(m_loadingOverlay);
    loading->setSpacing(16);
    loading->addStretch(1);
    loading->addWidget(new LoadingIndicator(40, kAccent, 4, m_loadingOverlay), 0, Qt::AlignHCenter);
    m_loadingText = makePlainLabel(m_loadingOverlay, QuorvinTheme::of(this).titleSmall());
    loading->addWidget(m_loadingText, 0, Qt::AlignHCenter);
    loading->addStretch(1);

    m_panels = buildPanels(body);

    // The reload button sits on the rail's bottom end.
    QuorvinIconButton::Params reload;
    reload.icon = QVIcon::material(0xe5d5, 21, QuorvinTheme::of().info); // refresh
    reload.buttonSize = 40;
    reload.borderRadius = 8;
    reload.showLoadingIndicator = true;
    // Setting the flags and refreshing shows the loading state. done is called even when the page
    // is gone, so the button's spinner always ends.
    reload.onPressed = QVAsyncCallback([this](QVAsyncCallback::Done done) {
        QVAppState *state = QVAppState::instance();
        state->isGamesReloadRequired = true;
        state->isDataLoading = true;
        refresh();
        QPointer<GamesPageWidget> self(this);
        reloadData(this, [self, done] {
            if (self)
                self->refresh();
            done();
        });
    });
    m_reloadButton = new QuorvinIconButton(reload, m_frame.rail);
    m_reloadButton->setObjectName(QStringLiteral("gamesReloadButton"));
    // The rail is watched too, so a rail resize re-places the reload button.
    m_frame.rail->installEventFilter(this);
}

QWidget *GamesPageWidget::buildPanels(QWidget *parent)
{
    auto *panels = new ControlPanelsColumn(parent);
    panels->setObjectName(QStringLiteral("gamesControlPanels"));
    auto *column = new QVBoxLayout(panels);
    column->setContentsMargins(kPanelShadow, kPanelShadow, kPanelShadow, 0);
    column->setSpacing(16);
    // With a fixed-size constraint the column takes its layout's size. The margins hold shadow
    // room on the top and sides but not below the running line.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // Dark fill with the frame's shape (left corners round).
    const QVRoundedBox::Look look{kPanelColor, {kPanelRadius, 0, kPanelRadius, 0}, std::nullopt};
    m_startPanel = new ControlPanel(look, [this](bool entered) { setHoveredPanel(0, entered); }, panels);
    m_startPanel->setFixedSize(kPanelWidth, kPanelHeight);
    m_startPanel->setObjectName(QStringLiteral("startPanel"));
    m_startRainbow = new RainbowAnimatedWidget(
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
        [] { return new BorderWidget2Widget(2, kPanelBorder, kPanelRadius); }, false, m_startPanel);
    // The rainbow border lies over the Start panel but lets the pointer through, so hover and
    // presses reach the panel and the button.
    m_startRainbow->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_startRainbow->setGeometry(0, 0, kPanelWidth, kPanelHeight);
    QPointer<GamesPageWidget> self(this);
    // The button starts without a handler. refresh installs one whenever Start is not busy.
    m_startButton = new QVButtonWidget(QString(), panelButtonOptions(true), nullptr,
                                       QVIcon::material(0xe037, 18), true, m_startPanel); // play_arrow
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_startButton->setGeometry(24, 24, kPanelWidth - 48, 42);
    animateOnPageLoad(m_startButton, m_animations.value(QStringLiteral("buttonOnPageLoadAnimation")));
    new StartFrameCover(m_startRainbow, m_startPanel);
    column->addWidget(m_startPanel);

    m_stopPanel = new ControlPanel(look, [this](bool entered) { setHoveredPanel(1, entered); }, panels);
    m_stopPanel->setFixedSize(kPanelWidth, kPanelHeight);
    m_stopPanel->setObjectName(QStringLiteral("stopPanel"));
    // Unlike Start, Stop gets its handler here once and keeps it.
    m_stopButton = new QVButtonWidget(QString(), panelButtonOptions(false),
                                      QVAsyncCallback(std::function<void()>([this] { stop(); })),
                                      QVIcon::material(0xe047, 18), false, m_stopPanel); // stop
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    m_stopButton->setGeometry(24, 24, kPanelWidth - 48, 42);
    column->addWidget(m_stopPanel);

    m_runningIndicator = new QWidget(panels);
    m_runningIndicator->setObjectName(QStringLiteral("serverRunningIndicator"));
    m_runningIndicator->setFixedHeight(24);
    auto *row = new QHBoxLayout(m_runningIndicator);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_runningText = makePlainLabel(m_runningIndicator, QuorvinTheme::of(this).bodyMedium());
    row->addWidget(m_runningText);
    // The dot fades on the pulsing animation registered in the constructor.
    auto *dot = new PulsingDot(m_animations.value(QStringLiteral("containerOnPageLoadAnimation")), m_runningIndicator);
    row->addWidget(dot);
    // Its line keeps its room while hidden: the panels above stay where the
    // pointer is when "The server is running" appears.
    QSizePolicy keepRoom = m_runningIndicator->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_runningIndicator->setSizePolicy(keepRoom);
    column->addWidget(m_runningIndicator, 0, Qt::AlignRight);
    return panels;
}

// Both the body and the rail are watched. A resize or show of either re-places every overlay, and
// the event then continues to its target.
bool GamesPageWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        placeOverlays();
    return QWidget::eventFilter(watched, event);
}

void GamesPageWidget::placeOverlays()
{
    // m_panels is still null while the body is being built, but the body's filter is already
    // installed, so events that arrive then only place the reload button.
    if (QWidget *body = m_panels ? m_panels->parentWidget() : nullptr) {
        m_loadingOverlay->setGeometry(body->rect());
        // Worked example: adjustSize makes the column 220+8+8 = 236 wide and 8+90+16+90+16+24 =
        // 244 tall. x = width-236+8-24 puts the panels' right edge 24 px from the body's edge, and
        // y leaves a 24-px gap below.
        m_panels->adjustSize();
        // The column's margins hold the panels' shadows.
        m_panels->move(body->width() - m_panels->width() + kPanelShadow - kPanelGap,
                       body->height() - m_panels->height() - kPanelGap);
        // Cards end 24 from the right edge with the bar shown (the same with
        // or without it, or the rows could flip between the two).
        const int bar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                       m_scroll->verticalScrollBar());
        // Worked example: with a 12-px bar the right margin is 24-12 = 12, so the cards still end
        // 24 px from the edge. The bottom margin is 244-8+48 = 284, so the last row can scroll
        // clear of the panels.
        const QMargins room(0, 0, qMax(0, kPanelGap - bar), m_panels->height() - kPanelShadow + 2 * kPanelGap);
        // Margins are set only when they change. This runs on every refresh and resize, and each
        // set would lay out the whole list again.
        if (m_listColumn->contentsMargins() != room)
            m_listColumn->setContentsMargins(room);
        // Stacking order: the overlay sits above the list, and the panels above the overlay.
        m_loadingOverlay->raise();
        m_panels->raise();
    }
    if (m_reloadButton) {
        QWidget *rail = m_frame.rail;
        // A 40-px square, 12 px from the rail's right edge and 24 px from its bottom.
        m_reloadButton->setGeometry(rail->width() - 12 - 40, rail->height() - 24 - 40, 40, 40);
        m_reloadButton->raise();
    }
}

void GamesPageWidget::onPageLoad()
{
    logMessage(QStringLiteral("\"GamesPage reload\""));
    QVAppState *state = QVAppState::instance();
    // Both flags are set before refresh so the loading overlay can appear while the data is
    // fetched.
    state->isDataLoading = true;
    state->isGamesReloadRequired = true;
    refresh();
    QPointer<GamesPageWidget> self(this);
    reloadData(this, [self] {
        if (!self)
            return;
        self->refresh();
        // Without a zone at this moment the page never checks the server.
        if (!QVAppState::instance()->gameZoneCode().isEmpty())
            self->startServerCheck();
    });
}

void GamesPageWidget::startServerCheck()
{
    // The timer lives in the model. Assigning a new one drops any earlier timer, so one reload
    // never leaves two timers ticking.
    m_model->serverCheckTimer = InstantTimer::periodic(
        GamesPageSettings::instance().serverCheckPeriod, [this](InstantTimer &) { checkServer(); }, true);
}

void GamesPageWidget::checkServer()
{
    // A slow check is not joined by another: checks would pile up child
    // processes without bound.
    ++m_model->serverCheckTicks;
    // The tick is counted even when it starts no check.
    if (m_model->isServerCheckRunning)
        return;
    m_model->isServerCheckRunning = true;
    QPointer<GamesPageWidget> self(this);
    GamesPageSettings::instance().checkServer(this, [self](GameServerCheckResult result) {
        if (!self)
            return;
        // The flag is cleared before the error test, so a failed check does not block the next
        // one.
        self->m_model->isServerCheckRunning = false;
        if (!result.error.isEmpty()) {
            // The indicator keeps what it showed; the next tick asks again.
            qWarning().noquote() << QStringLiteral("Server check failed: ") + result.error;
            return;
        }
        // The running flag follows each successful answer, including one that ends a run that
        // Start had assumed.
        self->m_model->serverCheckResult = result.isRunning;
        self->m_model->isServerRunning = result.isRunning;
        self->refresh();
    });
}

// Leaving clears whichever panel was hovered. refresh then redraws both panels' frames with their
// hover widths.
void GamesPageWidget::setHoveredPanel(int panel, bool entered)
{
    if (entered)
        m_model->hoveredPanel = panel;
    else
        m_model->hoveredPanel.reset();
    refresh();
}

// The hovered game is stored, and every card's frame is set from it, so at most one card, matched
// by id, shows the frame.
void GamesPageWidget::setHoveredGame(const GameMetadataStruct &game, bool entered)
{
    if (entered)
        m_model->hoveredGame = game;
    else
        m_model->hoveredGame.reset();
    // Only the frames follow a hover: a whole refresh went over every card's
    // texts twice for each card the pointer crossed.
    for (GameCardWidget *card : std::as_const(m_cards))
        card->setHovered(sameGame(m_model->hoveredGame, card->game()));
}

// The games are copied and compared with the list last built, so unchanged data never rebuilds.
// The very first call always builds, even for an empty list.
void GamesPageWidget::rebuildCardsIfChanged()
{
    const QList<GameMetadataStruct> games = QVAppState::instance()->games;
    if (m_shownGames && *m_shownGames == games)
        return;
    m_shownGames = games;
    // Pending passes are stopped before the clear, so no pass adds a card from the old list.
    m_cardPasses->stop();
    m_cards.clear();
    m_cardPictures->clear();
    m_availableCards->clear();
    m_unavailableCards->clear();
    // Available games first, each group in the backend's order.
    QList<GameMetadataStruct> ordered;
    std::copy_if(games.begin(), games.end(), std::back_inserter(ordered),
                 [](const GameMetadataStruct &game) { return game.isAvailable(); });
    std::copy_if(games.begin(), games.end(), std::back_inserter(ordered),
                 [](const GameMetadataStruct &game) { return !game.isAvailable(); });
    // Every game of the zone is shown: the passes keep a long list from
    // holding the screen.
    m_anyAvailable = !ordered.isEmpty() && ordered.first().isAvailable();
    m_anyUnavailable = !ordered.isEmpty() && !ordered.last().isAvailable();
    const qsizetype count = ordered.size();
    // The pass lambda owns the ordered list, so each pass i reads its own copy even after this
    // function returns.
    m_cardPasses->start(count, [this, ordered = std::move(ordered)](qsizetype i) { addCard(ordered.at(i)); });
}

void GamesPageWidget::addCard(const GameMetadataStruct &game)
{
    QPointer<GamesPageWidget> self(this);
    const bool available = game.isAvailable();
    GameCardWidget::Handlers handlers;
    // The handlers capture the game by value and the page through a guarded pointer, so a card
    // outliving the page calls nothing on it.
    handlers.onHover = [self, game](bool entered) {
        if (self)
            self->setHoveredGame(game, entered);
    };
    handlers.onWatchTrailer = QVAsyncCallback([self, game](QVAsyncCallback::Done done) {
        if (!self) {
            // done ends the trailer button's spinner even when the page is gone.
            done();
            return;
        }
        showGameInfoDialog(self, game, done);
    });
    handlers.onInfo = [self, game] {
        if (self)
            showChangeLogDialog(self, game.title(), game.description());
    };
    QWidget *box = available ? m_availableCardsBox : m_unavailableCardsBox;
    auto *card = new GameCardWidget(game, available, std::move(handlers), box);
    (available ? m_availableCards : m_unavailableCards)->addWidget(card);
    m_cards.append(card);
    m_cardPictures->addCard(card);
    // The card gets the current texts, hover and grey state before it is first shown.
    showCardState(card);
    // Shown (and so polished) within the pass: left to the layout, the show
    // of a whole pass's cards came after it, outside its time.
    card->show();
}

void GamesPageWidget::showCardState(GameCardWidget *card)
{
    card->refresh();
    card->setHovered(sameGame(m_model->hoveredGame, card->game()));
    // Greyed only when it is unavailable and some game is available. When no game is available,
    // every preview keeps its colours.
    card->setPreviewGray(!card->isAvailable() && m_anyAvailable);
}

void GamesPageWidget::refresh()
{
    QVAppState *state = QVAppState::instance();
    const QVLocalizations loc = QVLocalizations::of(this);
    const QString systemName = state->currentGameVersion().systemName();
    // The colour is chosen on the first refresh only. Without a current version the shimmer stays
    // transparent for the page's lifetime.
    if (!m_shimmerColor)
        m_shimmerColor = systemName.isEmpty() ? QColor(Qt::transparent) : QuorvinTheme::of().shimmer;

    // Rebuilding comes first so the two group flags below describe the current list.
    rebuildCardsIfChanged();
    const bool anyAvailable = m_anyAvailable;
    const bool anyUnavailable = m_anyUnavailable;
    m_availableHeading->setText(loc.getText(QStringLiteral("n4deqbdk")));
    m_availableHeading->setVisible(anyAvailable);
    m_availableDivider->setVisible(anyAvailable);
    m_availableCardsBox->setVisible(anyAvailable);
    // The heading text depends on whether an available group is shown above it.
    m_unavailableHeading->setText(
        loc.getText(anyAvailable ? QStringLiteral("7zrdco1c") : QStringLiteral("6mahfi7u")));
    m_unavailableRow->setVisible(anyUnavailable);
    m_unavailableCardsBox->setVisible(anyUnavailable);
    for (GameCardWidget *card : std::as_const(m_cards))
        showCardState(card);

    // The overlay shows only while loading with no games at all, so a reload with games already on
    // screen keeps the list visible.
    m_loadingOverlay->setVisible(state->isDataLoading && state->games.isEmpty());
    m_loadingText->setText(loc.getText(QStringLiteral("nhk54xzp")));

    // Start: not offered while a start script still runs, even after its dialog closed.
    const bool busy = m_model->isLaunching || m_model->isServerRunning || ServerStartRun::instance()->isRunning();
    // The rainbow runs only when a version is chosen and Start is not busy.
    m_startRainbow->setAnimate(!systemName.isEmpty() && !busy);
    if (auto *frame = qobject_cast<BorderWidget2Widget *>(m_startRainbow->child())) {
        // The frame is 3 px wide while the Start panel is hovered and 2 px otherwise. It is set,
        // and the rainbow told, only when the width changes.
        const double width = m_model->hoveredPanel == 0 ? 3 : 2;
        if (frame->borderWidth() != width) {
            frame->setBorderWidth(width);
            m_startRainbow->childChanged(); // only its paint tells
        }
    }
    m_startButton->setText(loc.getText(QStringLiteral("qr1gxslf")));
    if (busy) {
        m_startButton->setOnPressed(nullptr);
    } else if (!m_startButton->isButtonEnabled()) {
        QPointer<GamesPageWidget> self(this);
        m_startButton->setOnPressed(QVAsyncCallback([self](QVAsyncCallback::Done done) {
            if (self)
                self->start(done);
            else
                done();
        }));
    }

    // Stop: always enabled; red while something runs.
    const bool running = m_model->isServerRunning || m_model->isAdminAppRunning;
    // The Stop look is rebuilt on every refresh from whether the server or the admin app runs.
    QVButtonOptions stopLook = panelButtonOptions(false);
    stopLook.color = running ? kAccent : kIdleFill;
    stopLook.textStyle.color = running ? QuorvinTheme::of().info : kIdleText;
    stopLook.iconColor = stopLook.textStyle.color;
    m_stopButton->setOptions(stopLook);
    m_stopButton->setText(loc.getText(QStringLiteral("kdauz9rc")));
    const bool stopHovered = m_model->hoveredPanel == 1;
    const double stopWidth = stopHovered ? 3 : 1.5;
    // The frame is replaced rather than changed. Its width, 3 when hovered and 1.5 otherwise,
    // tells the hover state apart, so a new frame with the matching colour is made only when hover
    // changes.
    if (!m_stopFrame || m_stopFrame->borderWidth() != stopWidth) {
        delete m_stopFrame;
        m_stopFrame = new BorderWidget2Widget(stopWidth, stopHovered ? kAccent : kPanelBorder, kPanelRadius,
                                              m_stopPanel);
        m_stopFrame->setGeometry(0, 0, kPanelWidth, kPanelHeight);
        m_stopFrame->show();
        // The new frame is raised above the Stop button and the panel's other children.
        m_stopFrame->raise();
    }

    m_runningText->setText(loc.getText(QStringLiteral("6f3pgn5t")));
    // The running line keeps its room while hidden, so showing it does not move the panels.
    m_runningIndicator->setVisible(m_model->isServerRunning);
    // Overlays are re-placed after every refresh, because visibility and texts may have changed
    // sizes.
    placeOverlays();
}

void GamesPageWidget::start(std::function<void()> done)
{
    QVAppState *state = QVAppState::instance();
    const QVLocalizations loc = QVLocalizations::of(this);
    const VersionStruct version = state->currentGameVersion();
    // Each early return calls done, so the Start button's spinner ends.
    if (ServerStartRun::instance()->isRunning()) {
        // A press that came before the button was redrawn: one Run.bat at a time.
        logMessage(QStringLiteral("Start: the start script still runs, no second one"));
        done();
        return;
    }
    if (!version.isSynchronized()) {
        showOkPlatformAlert(
            loc.getVariableText({{"en", QStringLiteral("Failed")},
                                 {"ru", QStringLiteral("Отказано")},
                                 {"es", QStringLiteral("Fallido")},
                                 {"de", QStringLiteral("Fehlgeschlagen")},
                                 {"zh_Hans", QStringLiteral("失败")},
                                 {"pt", QStringLiteral("Falha")}}),
            loc.getVariableText(
                {{"en", QStringLiteral("The selected game version has not been synchronized yet. Please sync it on the "
                                       "Versions page.")},
                 {"ru", QStringLiteral("Выбранная версия игры еще не синхронизирована.. Пожалуйста, синхронизируйте её "
                                       "на странице \"Версии\".")},
                 {"es", QStringLiteral("La versión del juego seleccionada aún no ha sido sincronizada. Por favor, "
                                       "sincronízala en la página \"Versiones\".")},
                 {"de", QStringLiteral("Die ausgewählte Spielversion wurde noch nicht synchronisiert. Bitte "
                                       "synchronisieren Sie sie auf der Seite \"Versionen\".")},
                 {"zh_Hans", QStringLiteral("所选游戏版本尚未同步。请在“版本”页面上进行同步。")},
                 {"pt", QStringLiteral("A versão do jogo selecionada ainda não foi sincronizada. Por favor, "
                                       "sincronize-a na página \"Versões\".")}}));
        done();
        return;
    }
    // Programs run only from a version folder that is one plain name below
    // the root; anything else names its reason and runs nothing.
    const QString systemName = version.systemName();
    QString folderError;
    if (!currentFolderRule().versionFolder(systemName, &folderError)) {
        showOkPlatformAlert(errorTitle(loc), folderError);
        done();
        return;
    }

    QPointer<GamesPageWidget> self(this);
    // Runs once the server part is over or skipped. Start stays off for launchWait after that (5 s
    // by default), then isLaunching is cleared and done is called.
    auto afterServer = [self, systemName, done] {
        if (!self) {
            done();
            return;
        }
        if (QVAppState::instance()->isAutoLaunchAdminApp())
            self->launchAdminApp(systemName);
        QTimer::singleShot(GamesPageSettings::instance().launchWait, self, [self, done] {
            self->m_model->isLaunching = false;
            self->refresh();
            done();
        });
    };
    // A local server means a zone code is set and the device's server type is 1. Otherwise no
    // script runs and afterServer follows at once.
    const bool localServer = !state->gameZoneCode().isEmpty() && state->device().serverType() == 1;
    if (!localServer) {
        afterServer();
        return;
    }

    m_model->isLaunching = true;
    // Running is assumed as soon as the script is about to start. Later server checks replace this
    // with what they find.
    m_model->isServerRunning = true;
    refresh();
    m_model->serverScriptPath = currentFolderRule().gameFilePath(systemName, kServerScript);
    GamesPageSettings::instance().countNetworkAdapters(this, [self, afterServer, done](int count) {
        if (!self) {
            done();
            return;
        }
        self->m_model->networkAdaptersCount = count;
        if (count > 1) {
            const QVLocalizations loc = QVLocalizations::of(self);
            // The dialog blocks, and the page may be destroyed while it is open, so self is
            // checked again after it.
            const bool confirmed = showOkCancelDialogue(
                loc.getVariableText({{"en", QStringLiteral("Network Issue")},
                                     {"ru", QStringLiteral("Проблема с сетью")},
                                     {"es", QStringLiteral("Problema de red")},
                                     {"de", QStringLiteral("Netzwerkproblem")},
                                     {"zh_Hans", QStringLiteral("网络问题")},
                                     {"pt", QStringLiteral("Problema de rede")}}),
                loc.getVariableText(
                    {{"en", QStringLiteral("More than one network adapter detected, which may cause the server to "
                                           "malfunction. Do you still want to start the server?")},
                     {"ru", QStringLiteral("Обнаружено более одного сетевого адаптера, что может привести к "
                                           "неработоспособности сервера. Всё равно запустить сервер?")},
                     {"es", QStringLiteral("Se ha detectado más de un adaptador de red, lo que podría causar un mal "
                                           "funcionamiento del servidor. ¿Desea iniciar el servidor de todos modos?")},
                     {"de",
                      QStringLiteral("Es wurden mehrere Netzwerkadapter erkannt. Dies kann zu Server-Fehlfunktionen "
                                     "führen. Möchten Sie den Server trotzdem starten?")},
                     {"zh_Hans",
                      QStringLiteral("检测到多个网络适配器，这可能导致服务器工作异常。您仍然要启动服务器吗？")},
                     {"pt", QStringLiteral("Foi detectado mais de um adaptador de rede, o que pode causar mau "
                                           "funcionamento do servidor. Deseja iniciar o servidor mesmo assim?")}}));
            if (!self) {
                done();
                return;
            }
            self->m_model->networkIssueConfirmed = confirmed;
            // Cancelling ends the start here and calls done without running the script.
            if (!confirmed) {
                self->m_model->isLaunching = false;
                self->refresh();
                done();
                return;
            }
        }
        // afterServer is handed to the launch dialog. The script's job is also given to
        // ServerStartRun, so Start stays busy while the script runs, even after the dialog has
        // closed.
        showLaunchDialog(self, QStringLiteral("Start Game Server"), self->m_model->serverScriptPath.value_or(QString()),
                         QStringLiteral("logDisabled"), afterServer,
                         [](ProcessJob *job) { ServerStartRun::instance()->follow(job); });
    });
}

void GamesPageWidget::launchAdminApp(const QString &systemName)
{
    m_model->isLaunching = true;
    refresh();
    logMessage(QStringLiteral("Starting admin app"));
    m_model->adminAppPath = currentFolderRule().gameFilePath(systemName, kAdminApp);
    // Set before the start: a program that cannot be started is reported at
    // once and must leave the flag cleared.
    m_model->isAdminAppRunning = true;
    refresh();
    QPointer<GamesPageWidget> self(this);
    const QString title = errorTitle(QVLocalizations::of(this));
    // The client outlives the page; its handlers only log once the page is gone.
    auto *job = new ProcessJob(ProcessInput{*m_model->adminAppPath, QString(), QString()});
    connect(job, &ProcessJob::output, job, [] { logMessage(QStringLiteral("\"OutPut\"")); });
    connect(job, &ProcessJob::finished, job, [self, title](const ProcessResult &result) {
        // Its exit is not looked at, only a failed start.
        if (result.error.isEmpty())
            return;
        if (self) {
            self->m_model->isAdminAppRunning = false;
            self->refresh();
        }
        postAlert(title, result.error);
    });
    job->start();
}

void GamesPageWidget::stop()
{
    const QVLocalizations loc = QVLocalizations::of(this);
    QPointer<GamesPageWidget> self(this);
    // The confirmation blocks, so the page may be gone when it returns. The guard below ends the
    // call in that case.
    const bool confirmed = showOkCancelDialogue(
        loc.getVariableText({{"en", QStringLiteral("Kill Game")},
                             {"ru", QStringLiteral("Остановить игру")},
                             {"es", QStringLiteral("Terminar juego")},
                             {"de", QStringLiteral("Spiel beenden")},
                             {"zh_Hans", QStringLiteral("结束游戏")},
                             {"pt", QStringLiteral("Encerrar jogo")}}),
        loc.getVariableText(
            {{"en", QStringLiteral("Do you really want to kill the running game instance?")},
             {"ru", QStringLiteral("Вы действительно хотите остановить запущенный инстанс игры?")},
             {"es", QStringLiteral("¿Realmente quieres terminar la instancia del juego en ejecución?")},
             {"de", QStringLiteral("Möchten Sie die laufende Spielinstanz wirklich beenden?")},
             {"zh_Hans", QStringLiteral("您确定要强制结束正在运行的游戏进程吗？")},
             {"pt", QStringLiteral("Você realmente deseja encerrar a instância do jogo em execução?")}}));
    if (!self)
        return;
    // The answer is stored whether it is yes or no. No only leads to the refresh at the end.
    m_model->killGameConfirmed = confirmed;
    if (confirmed) {
        m_model->isLaunching = false;
        const QString systemName = QVAppState::instance()->currentGameVersion().systemName();
        QString folderError;
        std::function<void()> runKillScript;
        // Three cases: with no version nothing runs, a rejected folder shows its reason, and
        // otherwise the kill script is prepared.
        if (systemName.isEmpty()) {
            qInfo().noquote() << QStringLiteral("Stop: no current version, no kill script to run");
        } else if (!currentFolderRule().versionFolder(systemName, &folderError)) {
            postAlert(errorTitle(loc), folderError);
        } else {
            m_model->killScriptPath = currentFolderRule().gameFilePath(systemName, kKillScript);
            // Runs even when the page has gone meanwhile: the operator asked for the stop.
            runKillScript = [path = *m_model->killScriptPath, title = errorTitle(loc)] {
                auto *job = new ProcessJob(ProcessInput{path, QString(), QString()});
                connect(job, &ProcessJob::output, job, [] { logMessage(QStringLiteral("\"Output\"")); });
                connect(job, &ProcessJob::finished, job, [title](const ProcessResult &result) {
                    if (!result.error.isEmpty())
                        postAlert(title, result.error);
                });
                job->start();
            };
        }
        // A start script still running would start the server after the stop:
        // it is ended first, and the kill script runs once it has ended, never
        // beside it. Start stays off until then.
        if (!ServerStartRun::instance()->stop(nullptr, runKillScript) && runKillScript)
            runKillScript();
        // Both flags are cleared on confirmation whether or not a kill script ran. The next server
        // check corrects the running flag if the server is still up.
        m_model->isServerRunning = false;
        m_model->isAdminAppRunning = false;
    }
    refresh();
}

/*
 * Builds the starting page as stacked children of one widget, kept in step with QVAppState and a
 * StartingPageModel. The constructor makes every child once. refresh() then picks which one of the
 * loading column, zone row, code form or server box shows, rebuilding zone cards only when the
 * records changed, and placeChildren() sets geometry and stacking. firstFrame checks a stored PIN
 * quietly, and afterPinCheck then opens VersionsPage or reads the records and starts the refresh
 * and countdown timers. Presses run asynchronous steps that end by calling done.
 */
#include "launcher/pages/starting_page/starting_page_widget.h"

#include "launcher/actions/get_device.h"
#include "launcher/actions/show_system_id.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/widgets/mac_second_player.h"
#include "launcher/custom_code/widgets/rainbow_animated_widget.h"
#include "launcher/custom_code/widgets/windows_buttons_bar.h"
#include "launcher/environment_values.h"
#include "launcher/pages/starting_page/activation_code_form.h"
#include "launcher/pages/starting_page/contact_links.h"
#include "launcher/pages/starting_page/location_picture.h"
#include "launcher/pages/starting_page/starting_page_model.h"
#include "launcher/pages/starting_page/tap_card.h"
#include "launcher/pages/starting_page/zone_card.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/nav/nav.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/quorvin/web_content.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/quorvin/qv_text_label.h"
#include "launcher/venue_settings.h"
#include "launcher/widgets/start_business_text/start_business_text_widget.h"
#include "qv_commons/display_text.h"
#include "qv_commons/focus_drop.h"
#include "qv_commons/keyed_debouncer.h"
#include "qv_commons/loading_indicator.h"
#include "qv_commons/quorvin_util.h"
#include "qv_theme/plain_label.h"
#include "qv_theme/quorvin_theme.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <limits>

namespace {
// Read once, when the file's statics are initialised, so a later theme change does not reach the
// spinner, header or icons built with it.
const QColor kAccent = QuorvinTheme::of().primary;
// The one debounce key for the code field: textChanged queues refresh under it and pressActivate
// cancels it, so both must use this same string.
const QString kCodeDebounceKey = QStringLiteral("_model.activationCodeTextFieldTextController");

// The black veil over the video.
class Veil : public QWidget
{
public:
    // Mouse events pass through the veil to whatever lies under it.
    explicit Veil(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QuorvinTheme::of().videoVeil);
    }
};

// The game server's picture box: a 4 wide frame, clickable.
class ServerPictureBox : public TapCard
{
public:
    // The picture fills the 392×292 area inside the 4 px margins. The 4 px pen in paintEvent is
    // centred on a rect inset by 2, so the frame covers exactly that margin.
    explicit ServerPictureBox(QWidget *parent) : TapCard(parent)
    {
        setFixedSize(400, 300);
        setFocusMarkRadius(22);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(new LocationPicture(QString(), 16, false, this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QuorvinTheme::of().accent1, 4));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 20, 20);
    }
};

// Builds an icon button whose press receives a Done callback. Every caller here calls it on each
// path, including when the page is gone, so the press can always end.
QuorvinIconButton *iconButton(QWidget *parent, const QVIcon &icon, double size, double radius,
                              std::function<void(QVAsyncCallback::Done)> onPressed)
{
    QuorvinIconButton::Params p;
    p.icon = icon;
    p.buttonSize = size;
    p.borderRadius = radius;
    p.onPressed = QVAsyncCallback(std::move(onPressed));
    return new QuorvinIconButton(std::move(p), parent);
}

// Wraps child in a box with equal stretch above and below, centred horizontally. placeChildren
// gives the box the page's whole rect, so the child sits mid-page.
QWidget *centredIn(QWidget *parent, QWidget *child)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(child, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

// A 24 px glyph from the brands icon font, made without a parent.
QWidget *brandIcon(char32_t codePoint, const QColor &color)
{
    return new QVIconWidget(QVIcon::fontAwesomeBrands(codePoint, 24, color));
}
} // namespace

// Order matters here: the model exists before the form stores its field in it, the debouncer
// before textChanged is connected, and m_animationsMap is filled before any animateOnPageLoad
// looks a key up.
StartingPageWidget::StartingPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StartingPage"));
    m_model = createModel<StartingPageModel>(this);
    m_debouncer = new KeyedDebouncer(this);
    const auto theme = QuorvinTheme::of(this);

    m_animationsMap.insert(QStringLiteral("textOnPageLoadAnimation1"), pulsingFadeAnimation());
    m_animationsMap.insert(QStringLiteral("textOnPageLoadAnimation2"),
                           AnimationInfo(
                               [] {
                                   return QList<AnimationEffect>{AnimationEffect::shimmer(
                                       4000, 300, QEasingCurve::Linear, QuorvinTheme::of().info, 0.524)};
                               },
                               true, false));
    // One fade description stored under two keys; QMap::value hands each lookup its own copy.
    const AnimationInfo lineFade([] {
        return QList<AnimationEffect>{AnimationEffect::fade(0, 2000, QEasingCurve::InOutQuad, 0, 1)};
    }, true, true);
    m_animationsMap.insert(QStringLiteral("containerOnPageLoadAnimation1"), lineFade);
    m_animationsMap.insert(QStringLiteral("containerOnPageLoadAnimation2"), lineFade);
    const AnimationInfo iconShimmer([] {
        return QList<AnimationEffect>{
            AnimationEffect::shimmer(5000, 600, QEasingCurve::Linear, QuorvinTheme::of().shimmer, 0.524)};
    }, true, false);
    m_animationsMap.insert(QStringLiteral("imageOnPageLoadAnimation1"), iconShimmer);
    m_animationsMap.insert(QStringLiteral("imageOnPageLoadAnimation2"), iconShimmer);

    // Callbacks that can outlive the page (async buttons, the start line's factory) hold this
    // guard and do nothing but call done once it is null.
    QPointer<StartingPageWidget> self(this);

    // Back to front, as they are stacked.
    m_veil = new Veil(this);

    // Made without a parent; the layout in centredIn takes it into the box that function returns.
    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->setSpacing(8);
    loadingColumn->addWidget(new LoadingIndicator(40, kAccent, 4, loading), 0, Qt::AlignHCenter);
    m_loadingLabel =
        makePlainLabel(loading, QuorvinTheme::of().textStyle(14, 600, kAccent, QuorvinTheme::kDisplayFont));
    loadingColumn->addWidget(m_loadingLabel, 0, Qt::AlignHCenter);
    // Why a kept PIN is still waiting; the ticks go on trying meanwhile.
    QVTextStyle waitingStyle = theme.bodyMedium();
    waitingStyle.color = theme.error;
    // Stays hidden until refresh has waiting text for it.
    m_waitingLine = makePlainLabel(loading, waitingStyle);
    m_waitingLine->setWordWrap(true);
    m_waitingLine->setAlignment(Qt::AlignCenter);
    m_waitingLine->setFixedWidth(420);
    m_waitingLine->hide();
    loadingColumn->addWidget(m_waitingLine, 0, Qt::AlignHCenter);
    m_loading = centredIn(this, loading);

    m_zones = new QScrollArea(this);
    m_zones->setFrameShape(QFrame::NoFrame);
    // The row is as wide as its cards, and only the horizontal bar scrolls; eventFilter turns
    // vertical wheel movement into that bar.
    m_zones->setWidgetResizable(true);
    m_zones->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No style sheet here: one would reach the scroll bar too and replace the
    // theme's thumb with the sheet's bare outline.
    m_zones->setAutoFillBackground(false);
    m_zones->viewport()->setAutoFillBackground(false);
    m_zoneRow = new QWidget;
    m_zones->setWidget(m_zoneRow);
    m_zoneRow->setAutoFillBackground(false); // setWidget turned it on
    auto *zoneLayout = new QHBoxLayout(m_zoneRow);
    // These 30 px side margins match the 30 passed to ensureWidgetVisible in the focusChanged
    // handler.
    zoneLayout->setContentsMargins(30, 0, 30, 0);
    zoneLayout->setSpacing(30);

    m_form = new ActivationCodeForm;
    m_model->activationCodeTextFieldTextController = m_form->field();
    animateOnPageLoad(m_form->errorLabel(), m_animationsMap.value(QStringLiteral("textOnPageLoadAnimation1")));
    m_formBox = centredIn(this, m_form);
    // Each keystroke queues refresh under kCodeDebounceKey with 500 ms. That refresh is what
    // updates the activate button's enabled state from the text.
    connect(m_form->field(), &QLineEdit::textChanged, this, [this] {
        m_debouncer->run(kCodeDebounceKey, 500, [this] { refresh(); });
    });

    auto *server = new QWidget;
    auto *serverColumn = new QVBoxLayout(server);
    serverColumn->setSpacing(24);
    QVTextStyle serverHeading = theme.headlineSmall();
    serverHeading.fontFamily = QuorvinTheme::kDisplayFont;
    m_serverHeading = makePlainLabel(server, serverHeading);
    m_serverHeading->setAlignment(Qt::AlignCenter);
    serverColumn->addWidget(m_serverHeading, 0, Qt::AlignHCenter);
    auto *picture = new ServerPictureBox(server);
    // A tap on the picture goes on to VersionsPage with the stored game server kept.
    connect(picture, &TapCard::tapped, this, &StartingPageWidget::tapGameServer);
    m_serverCard = picture;
    serverColumn->addWidget(picture, 0, Qt::AlignHCenter);
    QVTextStyle serverTitle = theme.headlineMedium();
    serverTitle.fontFamily = QuorvinTheme::kDisplayFont;
    serverTitle.fontWeight = 500;
    m_serverTitle = new QVTextLabel(server);
    serverTitle.applyTo(m_serverTitle);
    m_serverTitle->setAlignment(Qt::AlignCenter);
    serverColumn->addWidget(m_serverTitle, 0, Qt::AlignHCenter);
    m_serverBox = centredIn(this, server);

    m_header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    m_brand = makePlainLabel(m_header, QuorvinTheme::of().textStyle(52, 700, kAccent, QuorvinTheme::kDisplayFont));
    m_launcherWord = makePlainLabel(
        m_header, QuorvinTheme::of().textStyle(52, 500, QuorvinTheme::of().info, QuorvinTheme::kDisplayFont));
    // Only the brand word carries the shimmer; the launcher word beside it stays static.
    headerRow->addWidget(animateOnPageLoad(m_brand, m_animationsMap.value(QStringLiteral("textOnPageLoadAnimation2"))));
    headerRow->addWidget(m_launcherWord);

    m_refreshBox = new QWidget(this);
    m_refreshBox->setFixedSize(40, 40);
    // The button and the spinner share m_refreshBox. refresh shows one or the other by
    // isRefreshing and hides the whole box while loading.
    m_refreshButton = iconButton(m_refreshBox, QVIcon::material(0xe863, 24, kAccent), 40, 8, // autorenew
                                 [self](QVAsyncCallback::Done done) {
                                     if (self)
                                         self->pressRefresh(done);
                                     else
                                         done();
                                 });
    auto *refreshSpinner = new LoadingIndicator(24, kAccent, 4, m_refreshBox);
    // An offset of 8 centres the 24 px spinner in the 40 px box.
    refreshSpinner->setGeometry(8, 8, 24, 24);
    m_refreshSpinner = refreshSpinner;

    m_titleBar = new WindowsButtonsBar(kAccent, std::nullopt, this);

    m_startLine = new RainbowAnimatedWidget(
        std::numeric_limits<double>::infinity(), 60,
        [self]() -> QWidget * {
            auto *text = new StartBusinessTextWidget(std::nullopt);
            if (self)
                self->m_startText = text;
            return text;
        },
        true, this);
    m_startLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The fade is the line's own opacity, driven by the effect's clock and
    // never installed: as an effect around the rainbow it would take the
    // line's picture, and every widget behind it, on every frame.
    auto *linePulse = new PageLoadEffect(m_animationsMap.value(QStringLiteral("containerOnPageLoadAnimation2")),
                                        m_startLine);
    // Sets the starting opacity before the first valueChanged arrives.
    m_startLine->setPaintOpacity(linePulse->currentOpacity());
    connect(linePulse->animation(), &QVariantAnimation::valueChanged, m_startLine,
            [line = m_startLine, linePulse] { line->setPaintOpacity(linePulse->currentOpacity()); });

    m_contacts = new QWidget(this);
    // The same 240 is subtracted in placeChildren to put the column's right edge 24 px in from the
    // page's.
    m_contacts->setFixedWidth(240);
    auto *contactColumn = new QVBoxLayout(m_contacts);
    contactColumn->setContentsMargins(0, 0, 0, 0);
    contactColumn->setSpacing(12);
    QVTextStyle headingStyle = theme.titleSmall();
    headingStyle.color = QuorvinTheme::of().softText;
    m_contactsHeading = makePlainLabel(m_contacts, headingStyle);
    m_contactsHeading->setAlignment(Qt::AlignRight);
    m_contactsHeading->setWordWrap(true); // longer than the column in several languages
    contactColumn->addWidget(m_contactsHeading);
    contactColumn->addSpacing(2);
    QWidget *telegramIcon = brandIcon(0xf2c6, QuorvinTheme::of().telegramLink); // telegram
    QWidget *whatsAppIcon = brandIcon(0xf232, QuorvinTheme::of().whatsApp); // whatsapp
    m_telegram = new ContactLinkCard(telegramIcon, QString(), m_contacts);
    m_whatsApp = new ContactLinkCard(whatsAppIcon, QString(), m_contacts);
    // Only VKontakte gets a fixed label; refresh sets the other two labels in the current
    // language.
    m_vk = new ContactLinkCard(new VkLogo, QStringLiteral("VKontakte"), m_contacts);
    animateOnPageLoad(telegramIcon, m_animationsMap.value(QStringLiteral("imageOnPageLoadAnimation1")));
    animateOnPageLoad(whatsAppIcon, m_animationsMap.value(QStringLiteral("imageOnPageLoadAnimation2")));
    // Each card is paired with its model hover flag through a pointer to member, so one loop wires
    // all three.
    const std::pair<ContactLinkCard *, bool StartingPageModel::*> cards[] = {
        {m_telegram, &StartingPageModel::isTelegramHovered},
        {m_whatsApp, &StartingPageModel::isWhatsAppHovered},
        {m_vk, &StartingPageModel::isVkHovered}};
    for (const auto &[card, flag] : cards) {
        contactColumn->addWidget(card);
        // The flag goes into an init-capture because a structured binding cannot be captured
        // directly before C++20. Hovering WhatsApp, for example, writes isWhatsAppHovered = true,
        // and the refresh that follows makes that card glow.
        connect(card, &ContactLinkCard::hovered, this, [this, flag = flag](bool inside) {
            safeSetState<StartingPageWidget>(this, [this, flag, inside] { (*m_model).*flag = inside; },
                                             [](StartingPageWidget *w) { w->refresh(); });
        });
    }
    connect(m_telegram, &ContactLinkCard::tapped, this, [this] {
        // The Telegram address is chosen by language at tap time, using the same rule refresh
        // applies to decide whether the card shows.
        const bool russian = QVLocalizations::of(this).languageCode() == QLatin1String("ru");
        openContact(VenueSettings::value(russian ? VenueSettings::kTelegramBotRu
                                                 : VenueSettings::kTelegramBotInternational));
    });
    // openContact ignores an empty address.
    connect(m_whatsApp, &ContactLinkCard::tapped, this,
            [this] { openContact(QVDevEnvironmentValues::instance().techsupportBotEnWA); });
    connect(m_vk, &ContactLinkCard::tapped, this, [this] { openContact(QVDevEnvironmentValues::instance().vKGroup); });

    m_backButton = iconButton(this, QVIcon::material(0xe5cb, 28, kAccent), 44, 8, // chevron_left
                              [self](QVAsyncCallback::Done done) {
                                  if (self)
                                      self->pressBack(done);
                                  else
                                      done();
                              });

    m_versionBlock = new QWidget(this);
    auto *versionColumn = new QVBoxLayout(m_versionBlock);
    versionColumn->setContentsMargins(0, 0, 0, 0);
    versionColumn->setSpacing(0);
    QVTextStyle versionStyle = theme.bodyMedium();
    versionStyle.fontSize = 11;
    versionStyle.fontWeight = 600;
    versionStyle.color = theme.paul;
    versionStyle.letterSpacing = 0.4;
    m_versionLabel = makePlainLabel(m_versionBlock, versionStyle);
    QVTextStyle serverNameStyle = versionStyle;
    serverNameStyle.fontSize = 10;
    serverNameStyle.fontWeight = 400;
    QColor faded = theme.paul;
    faded.setAlphaF(0.7);
    serverNameStyle.color = faded;
    serverNameStyle.letterSpacing = 0.2;
    m_serverNameLabel = makePlainLabel(m_versionBlock, serverNameStyle);
    versionColumn->addWidget(m_versionLabel);
    versionColumn->addWidget(m_serverNameLabel);

    // done runs whether or not the page still exists.
    m_infoButton = iconButton(this, QVIcon::material(0xe88f, 24, QuorvinTheme::of().info), 40, 20, // info_outline
                              [self](QVAsyncCallback::Done done) {
                                  if (self)
                                      showSystemID(self);
                                  done();
                              });
    auto *infoOpacity = new QGraphicsOpacityEffect(m_infoButton);
    infoOpacity->setOpacity(0.5);
    m_infoButton->setGraphicsEffect(infoOpacity);

    // A card reached by Tab from outside the row is scrolled to, as one
    // reached inside it is by the scroll area itself.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // The 30 px margin keeps the focused card clear of the row's edge margins.
        if (now && m_zoneRow->isAncestorOf(now))
            m_zones->ensureWidgetVisible(now, 30, 0);
    });
    // The row scrolls only sideways: a plain wheel turns it too.
    m_zones->viewport()->installEventFilter(this);
    // Runs after every focusable child exists, so the chain it reorders is complete.
    putCodeFormFirstInTabOrder();

    dropFocusOnFreeTap(this);
    // Any app-state change redraws the page, including the changes made by its own callbacks.
    connect(QVAppState::instance(), &QVAppState::changed, this, &StartingPageWidget::refresh);
    QVLanguageController::follow(this, [this] { refresh(); });
    refresh();
    // A zero-delay single shot runs firstFrame on the next event-loop turn, after the constructor
    // has returned, so a navigation started from it never happens mid-construction.
    QTimer::singleShot(0, this, &StartingPageWidget::firstFrame);
}

// The timers are cancelled before maybeDispose. Their callbacks hold only a QPointer, so a later
// tick would do nothing anyway.
StartingPageWidget::~StartingPageWidget()
{
    if (m_model->refreshTimer)
        m_model->refreshTimer->cancel();
    if (m_model->lockCountdownTimer)
        m_model->lockCountdownTimer->cancel();
    m_model->maybeDispose();
}

// refresh shows exactly one centre block: loading when isLoading or waiting, else zones when
// records exist, else the server box when there is a server zone, else the form. This checks them
// in that order, relative to the page, so it answers even while the page is hidden.
QString StartingPageWidget::centreState() const
{
    if (m_loading->isVisibleTo(this))
        return QStringLiteral("loading");
    if (m_zones->isVisibleTo(this))
        return QStringLiteral("zones");
    if (m_formBox->isVisibleTo(this))
        return QStringLiteral("form");
    return QStringLiteral("server");
}

QList<ZoneCard *> StartingPageWidget::zoneCards() const
{
    // Direct children only: layout stretches are not widgets, and widgets nested inside a card are
    // skipped.
    return m_zoneRow->findChildren<ZoneCard *>(Qt::FindDirectChildrenOnly);
}

void StartingPageWidget::firstFrame()
{
    const QString pin = QVAppState::instance()->pinCode();
    // Without a stored PIN no check runs, and the timers start later, in afterPinCheck.
    if (pin.isEmpty()) {
        afterPinCheck();
        return;
    }
    // Nobody may be at the keyboard: the ticks run whatever the check answers
    // and an unanswered check only shows its line, so a PC started during an
    // outage signs in by itself once the backend is back.
    startTimers();
    QPointer<StartingPageWidget> self(this);
    // The done callback redraws and then routes the page, whether or not the check was answered.
    m_model->processPinCode(
        pin,
        [self] {
            if (!self)
                return;
            self->refresh();
            self->afterPinCheck();
        },
        /*quiet=*/true);
}

void StartingPageWidget::afterPinCheck()
{
    const QVAppState *app = QVAppState::instance();
    // A zone from a tapped record, or one from a PIN's game server, sends the page straight to
    // VersionsPage.
    if (!app->device().gameZoneCode().isEmpty() || !app->gameServer.gameZoneCode().isEmpty()) {
        goNamed(QStringLiteral("VersionsPage"));
        return;
    }
    // The loading column shows while the zone records are read.
    m_model->isLoading = true;
    refresh();
    QPointer<StartingPageWidget> self(this);
    getDevice(this, [self] {
        if (!self)
            return;
        self->m_model->isLoading = false;
        // The background video starts only after this first read, through showVideo in refresh.
        self->m_model->isVideoShown = true;
        self->refresh();
        // When firstFrame already started the timers, they are kept rather than replaced.
        if (!isActive(self->m_model->refreshTimer))
            self->startTimers();
    });
}

void StartingPageWidget::startTimers()
{
    QPointer<StartingPageWidget> self(this);
    const auto &periods = StartingPageModel::periods();
    // Assigning replaces any earlier timer objects. With the default periods, refresh ticks every
    // 60000 ms and the countdown every 1000 ms; only the countdown is asked to start immediately.
    m_model->refreshTimer = InstantTimer::periodic(periods.refresh, [self](InstantTimer &) {
        if (self)
            self->refreshTick();
    });
    m_model->lockCountdownTimer = InstantTimer::periodic(
        periods.countdown,
        [self](InstantTimer &) {
            if (self)
                self->countdownTick();
        },
        /*startImmediately=*/true);
}

void StartingPageWidget::refreshTick()
{
    // One read at a time: a tick does not pile onto the first check or a
    // read that has not ended yet.
    if (m_model->isLoading || m_model->isRefreshing)
        return;
    // A quiet reload, so a failed PIN retry from a tick never opens an alert box. isRefreshing
    // switches the refresh button to its spinner.
    reloadDevices(&m_model->isRefreshing, {}, /*quiet=*/true);
}

void StartingPageWidget::countdownTick()
{
    QVAppState *app = QVAppState::instance();
    // Nothing to do unless a lock-out is running.
    if (app->pinCodeErrorsBlockTime() <= 0)
        return;
    // One second comes off per tick, so the 600 set by finishPress lasts 600 ticks, ten minutes at
    // the default period.
    app->setPinCodeErrorsBlockTime(app->pinCodeErrorsBlockTime() - 1);
    refresh();
    // When the count reaches 0 the failure count is reset too, so three fresh refusals are needed
    // before the next lock.
    if (app->pinCodeErrorsBlockTime() == 0) {
        app->setPinCodeErrorsCount(0);
        refresh();
    }
}

// The refresh tick and the refresh button: a PIN kept after an unanswered
// check is tried again first, then the zone records are read.
void StartingPageWidget::reloadDevices(bool *flag, std::function<void()> done, bool quiet)
{
    *flag = true;
    // flag is one of the model's own booleans: isRefreshing from the tick, isLoading from the
    // button. The redraw therefore shows either the spinner or the loading column.
    refresh();
    QPointer<StartingPageWidget> self(this);
    auto model = m_model;
    // Reads the zone records and clears flag if the page still exists; done runs in every case.
    auto readDevices = [self, model, flag, done] {
        if (!self) {
            if (done)
                done();
            return;
        }
        getDevice(self, [self, flag, done] {
            if (self) {
                *flag = false;
                self->refresh();
            }
            if (done)
                done();
        });
    };
    const QVAppState *app = QVAppState::instance();
    // With no PIN, or a PIN already answered with a game server, only the records are read. A kept
    // PIN without a server zone is checked again first.
    if (app->pinCode().isEmpty() || !app->gameServer.gameZoneCode().isEmpty()) {
        readDevices();
        return;
    }
    // No alert a minute while offline. A kept PIN that is answered at last
    // goes on as the start would have.
    model->processPinCode(
        app->pinCode(),
        [self, flag, done, readDevices] {
            // A retry answered with a game server clears flag, calls done and opens VersionsPage
            // without reading records. Otherwise the records are read as usual.
            if (self && !QVAppState::instance()->gameServer.gameZoneCode().isEmpty()) {
                *flag = false;
                if (done)
                    done();
                goNamed(QStringLiteral("VersionsPage"));
                return;
            }
            readDevices();
        },
        quiet);
}

void StartingPageWidget::pressRefresh(std::function<void()> done)
{
    // Unlike the tick this is not quiet, so a failing PIN retry alerts, and the whole page shows
    // loading rather than the spinner.
    reloadDevices(&m_model->isLoading, std::move(done));
}

void StartingPageWidget::pressBack(std::function<void()> done)
{
    // Signs the PC out of its zone: the zone code, PIN, records and game server are all cleared
    // before the records are read again.
    QVAppState *app = QVAppState::instance();
    app->setGameZoneCode(QString());
    app->setPinCode(QString());
    app->devices.clear();
    app->gameServer = GameServerStruct();
    // The first redraw shows the cleared state; the second, after isLoading is set, shows the
    // loading column.
    refresh();
    m_model->isLoading = true;
    refresh();
    QPointer<StartingPageWidget> self(this);
    getDevice(this, [self, done] {
        if (self) {
            self->m_model->isLoading = false;
            self->refresh();
        }
        if (done)
            done();
    });
}

void StartingPageWidget::tapZone(const DeviceStruct &record)
{
    QVAppState *app = QVAppState::instance();
    // Each reload flag is set so the next page reads versions and games afresh. The PIN is dropped
    // because the chosen zone replaces it.
    app->setDevice(record);
    app->setGameZoneCode(record.gameZoneCode());
    app->isDataLoading = true;
    app->isVersionsReloadRequired = true;
    app->setPinCode(QString());
    app->isGamesReloadRequired = true;
    // A PIN's game server would otherwise outlive the zone chosen here: the
    // next zone-record read drops that zone when the PIN's is not among them.
    app->gameServer = GameServerStruct();
    goNamed(QStringLiteral("VersionsPage"));
}

void StartingPageWidget::tapGameServer()
{
    // The stored PIN and game server are kept; only the reload flags are set.
    QVAppState *app = QVAppState::instance();
    app->isDataLoading = true;
    app->isVersionsReloadRequired = true;
    app->isGamesReloadRequired = true;
    refresh();
    goNamed(QStringLiteral("VersionsPage"));
}

void StartingPageWidget::pressActivate(std::function<void()> done)
{
    QLineEdit *field = m_form->field();
    // The raw length picks the check: 4 characters mean a PIN, 6 a pairing code, and any other
    // length only runs finishPress.
    const QString code = field->text();
    QPointer<StartingPageWidget> self(this);
    // After either check: the field is cleared, then the lock-out is decided.
    auto afterCheck = [self, done] {
        if (!self) {
            if (done)
                done();
            return;
        }
        self->refresh();
        self->m_form->field()->clear();
        self->m_debouncer->cancel(kCodeDebounceKey);
        self->refresh();
        self->finishPress(done);
    };
    if (code.size() == 4) {
        // isLoading is set before the call; the model clears it in every answer branch.
        m_model->isLoading = true;
        m_model->errorText.reset();
        refresh();
        m_model->processPinCode(code, afterCheck);
    } else if (code.size() == 6) {
        m_model->isLoading = true;
        m_model->processLauncherCode(this, afterCheck);
    } else {
        finishPress(std::move(done));
    }
}

void StartingPageWidget::finishPress(std::function<void()> done)
{
    QVAppState *app = QVAppState::instance();
    // More than 2 counted refusals, that is the third, starts a 600-tick lock that countdownTick
    // runs down.
    if (app->pinCodeErrorsCount() > 2)
        app->setPinCodeErrorsBlockTime(600);
    // The button is idle again before the redraw decides whether it is enabled.
    if (done)
        done();
    refresh();
}

void StartingPageWidget::openContact(const QString &address)
{
    // An empty address, as from an unset setting, opens nothing.
    if (!address.isEmpty())
        launchURL(address);
}

void StartingPageWidget::rebuildZoneCards()
{
    const QList<DeviceStruct> &devices = QVAppState::instance()->devices;
    // Cards are rebuilt only on the first call or when the records differ from those last shown,
    // so refreshes during hovering keep the same cards.
    if (m_zoneCardsBuilt && devices == m_shownDevices)
        return;
    m_zoneCardsBuilt = true;
    m_shownDevices = devices;
    // The cards and every layout item, stretches included, are removed before the row is rebuilt.
    for (ZoneCard *card : zoneCards())
        delete card;
    auto *row = static_cast<QHBoxLayout *>(m_zoneRow->layout());
    while (row->count() > 0)
        delete row->takeAt(0);
    // A stretch on each side centres the cards when they are narrower than the row.
    row->addStretch(1);
    // At most qv::kListCards cards are made; the rest are only counted in the log.
    if (devices.size() > qv::kListCards)
        logMessage(qv::leftOutLine(QStringLiteral("Zones"), devices.size(), qv::kListCards));
    for (const DeviceStruct &record : devices.first(qMin<qsizetype>(devices.size(), qv::kListCards))) {
        auto *card = new ZoneCard(record, m_zoneRow);
        // The hover stores a copy of the record, and refresh highlights by gameZoneCode, so the
        // highlight survives a rebuild that makes new cards for the same zones.
        connect(card, &ZoneCard::hovered, this, [this, record](bool inside) {
            safeSetState<StartingPageWidget>(
                this, [this, record, inside] { m_model->hoveredZone = inside ? std::optional(record) : std::nullopt; },
                [](StartingPageWidget *w) { w->refresh(); });
        });
        connect(card, &ZoneCard::tapped, this, [this, record] { tapZone(record); });
        row->addWidget(card);
    }
    row->addStretch(1);
}

void StartingPageWidget::showVideo()
{
    // Made at most once. While m_video stays null, each refresh with isVideoShown tries again.
    if (m_video)
        return;
    const QString url = VenueSettings::value(VenueSettings::kStartingPageVideoUrl);
    if (url.isEmpty())
        return; // no address: the page stays black behind the veil
    // platformIndex 0 uses MacSecondPlayer; any other value uses a player from the web-content
    // factory, blurred with sigma 10.
    if (QVAppState::instance()->platformIndex == 0) {
        m_video = new MacSecondPlayer({url, 0, true}, this);
    } else {
        QVWebContentFactory *web = web_content::factory();
        if (!web)
            return; // logged by the factory; the page stays black
        const QColor black = QuorvinTheme::of().videoBackground;
        QVVideoPlayerParams params{url, black, black, 0, true};
        params.blurSigma = 10;
        QVVideoPlayer *player = web->createVideoPlayer(params, this);
        QWidget *shown = player->widget();
        m_video = shown;
        // Offline the engine's error page would show through the veil.
        player->onPageLoaded([shown](bool ok) { shown->setVisible(ok); });
    }
    m_video->setGeometry(rect());
    m_video->show();
    // Lowered below the veil and every sibling; placeChildren never raises it.
    m_video->lower();
}

void StartingPageWidget::refresh()
{
    const QVAppState *app = QVAppState::instance();
    const QVLocalizations loc = QVLocalizations::of(this);
    const auto &env = QVDevEnvironmentValues::instance();
    const StartingPageModel &model = *m_model;
    const bool hasDevices = !app->devices.isEmpty();
    const bool hasServerZone = !app->gameServer.gameZoneCode().isEmpty();
    const bool hasServerTitle = !app->gameServer.title().isEmpty();

    // A PIN kept while its check is unanswered is still signed in: the page
    // waits for the answer instead of offering the empty code form.
    const bool waiting = !model.isLoading && !hasDevices && !hasServerZone && !app->pinCode().isEmpty();
    // Example: a PIN kept after an unanswered start check, with no records and no server zone,
    // makes waiting true. The loading column then shows with the check's errorText beneath it
    // instead of the form.
    m_loading->setVisible(model.isLoading || waiting);
    m_loadingLabel->setText(loc.getText(QStringLiteral("ozlxtjqe")));
    const QString waitingText = waiting ? model.errorText.value_or(QString()) : QString();
    m_waitingLine->setText(waitingText);
    // A box layout asks a wrapped label's height for the row's whole width,
    // not the label's 420: one line's height, the second line cut. The label
    // gets the height its text needs at its own width, in this language's fonts.
    // An empty label answers -1.
    m_waitingLine->setFixedHeight(qMax(0, m_waitingLine->heightForWidth(m_waitingLine->maximumWidth())));
    m_waitingLine->setVisible(!waitingText.isEmpty());
    m_zones->setVisible(!model.isLoading && hasDevices);
    // The form shows only when nothing is signed in or pending: not loading, not waiting, no
    // records, no server zone.
    m_formBox->setVisible(!model.isLoading && !waiting && !hasDevices && !hasServerZone);
    m_serverBox->setVisible(!model.isLoading && !hasDevices && hasServerZone);

    if (hasDevices)
        rebuildZoneCards();
    const QString hovered = model.hoveredZone ? model.hoveredZone->gameZoneCode() : QString();
    for (ZoneCard *card : zoneCards())
        card->setHighlighted(model.hoveredZone && card->record().gameZoneCode() == hovered);

    const QString code = m_form->field()->text();
    // Spaces are ignored in the count: "12 3" counts 3 and leaves the button disabled, while
    // "1234" enables it. Disabled means an empty QVAsyncCallback is passed.
    const bool enabled = QString(code).remove(QLatin1Char(' ')).size() > 3;
    QPointer<StartingPageWidget> self(this);
    // The form is told whether a lock-out is running, which error line to show, and which press
    // callback to use.
    m_form->refresh(app->pinCodeErrorsBlockTime() > 0, model.errorText.value_or(QString()),
                    enabled ? QVAsyncCallback(std::function<void(QVAsyncCallback::Done)>(
                                  [self](QVAsyncCallback::Done done) {
                                      if (self)
                                          self->pressActivate(done);
                                      else
                                          done();
                                  }))
                            : QVAsyncCallback());

    m_serverHeading->setText(loc.getText(QStringLiteral("tgldp0lc")));
    m_serverTitle->setText(app->gameServer.title());

    m_brand->setText(env.appBrandTitle);
    m_launcherWord->setText(loc.getText(QStringLiteral("ka3uhjzf")));
    m_versionLabel->setText(QStringLiteral("v.") + app->appVersion);
    m_serverNameLabel->setText(env.serverName);
    if (m_startText)
        m_startText->setText(loc.getText(hasDevices ? QStringLiteral("3i5gzuv3") : QStringLiteral("tqknk96p")));

    m_refreshBox->setVisible(!model.isLoading);
    m_refreshButton->setVisible(!model.isRefreshing);
    m_refreshSpinner->setVisible(model.isRefreshing);
    // The back and info buttons share the spot (8, 6). hasServerTitle shows exactly one of them,
    // and the back button is also hidden while loading.
    m_backButton->setVisible(hasServerTitle && !model.isLoading);
    m_infoButton->setVisible(!hasServerTitle);

    m_contactsHeading->setText(loc.getText(QStringLiteral("b2qpmiyi")));
    const bool russian = loc.languageCode() == QLatin1String("ru");
    m_telegram->label()->setText(loc.getText(QStringLiteral("3jcaapgb")));
    // A channel without an address has no card; without any, no block.
    const bool telegram = !VenueSettings::value(russian ? VenueSettings::kTelegramBotRu
                                                        : VenueSettings::kTelegramBotInternational)
                               .isEmpty();
    // A WhatsApp address of "-" counts as none.
    const bool whatsApp = !env.techsupportBotEnWA.isEmpty() && env.techsupportBotEnWA != QLatin1String("-");
    const bool vk = !env.vKGroup.isEmpty();
    m_telegram->setVisible(telegram);
    m_whatsApp->label()->setText(loc.getText(QStringLiteral("vkc5zhgh")));
    m_whatsApp->setVisible(whatsApp);
    m_vk->setVisible(vk);
    // The contact block shows under the same conditions as the form, and only when at least one
    // card shows.
    m_contacts->setVisible(!hasDevices && !model.isLoading && !waiting && !hasServerZone && (telegram || whatsApp || vk));
    m_telegram->setGlowing(model.isTelegramHovered);
    m_whatsApp->setGlowing(model.isWhatsAppHovered);
    m_vk->setGlowing(model.isVkHovered);

    // isVideoShown is set after the first read in afterPinCheck.
    if (model.isVideoShown)
        showVideo();
    // Geometry and stacking are reapplied after each redraw, since visibility and label texts may
    // have changed sizes.
    placeChildren();
}

void StartingPageWidget::placeChildren()
{
    const QRect r = rect();
    if (m_video)
        m_video->setGeometry(r);
    m_veil->setGeometry(r);
    m_loading->setGeometry(r);
    m_formBox->setGeometry(r);
    // The server box leaves 130 px clear at the top and 70 px at the bottom.
    m_serverBox->setGeometry(r.adjusted(0, 130, 0, -70));
    // As far in from the sides as the start-business line.
    m_serverTitle->setMaximumWidth(qMax(0, r.width() - 120));
    // A title cut by that width shows its full text as a tooltip; a title that fits has none.
    m_serverTitle->setToolTip(m_serverTitle->naturalWidth() > m_serverTitle->maximumWidth() ? m_serverTitle->text()
                                                                                            : QString());
    // The row is 300 plus the horizontal bar's hint, centred vertically: an 800 px page with a 12
    // px bar gives 312 at y = 244.
    const int zonesHeight = 300 + m_zones->horizontalScrollBar()->sizeHint().height();
    m_zones->setGeometry(0, (r.height() - zonesHeight) / 2, r.width(), zonesHeight);
    m_header->adjustSize();
    // The header is sized to its labels and centred 60 px from the top.
    m_header->move((r.width() - m_header->width()) / 2, 60);
    m_titleBar->setGeometry(0, 0, r.width(), WindowsButtonsBar::kHeight);
    // The line sits 60 px in from each side and 8 px above the bottom.
    m_startLine->setGeometry(60, r.height() - 60 - 8, qMax(0, r.width() - 120), 60);
    m_refreshBox->move(r.width() - 8 - 40, r.height() - 6 - 40);
    m_contacts->adjustSize();
    // The contact column's bottom sits 96 px above the page's bottom, with its right edge 24 px
    // in.
    m_contacts->move(r.width() - 24 - 240, r.height() - 96 - m_contacts->height());
    m_backButton->move(8, 6);
    m_versionBlock->adjustSize();
    m_versionBlock->move(16, r.height() - 8 - m_versionBlock->height());
    m_infoButton->move(8, 6);

    // Back to front.
    m_veil->raise();
    // The video stays lowest, then the veil, then these in list order, so the info button ends up
    // on top.
    for (QWidget *w : {m_loading, static_cast<QWidget *>(m_zones), m_formBox, m_serverBox, m_header,
                       m_refreshBox, m_titleBar, static_cast<QWidget *>(m_startLine), m_contacts,
                       static_cast<QWidget *>(m_backButton), m_versionBlock, static_cast<QWidget *>(m_infoButton)})
        w->raise();
}

bool StartingPageWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_zones->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint delta = wheel->angleDelta();
        // Only a mostly vertical turn is redirected: (0, −120) goes to the horizontal bar and is
        // consumed, while a sideways (40, 10) takes the normal path.
        if (qAbs(delta.y()) > qAbs(delta.x())) {
            QCoreApplication::sendEvent(m_zones->horizontalScrollBar(), wheel);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The code field first, then the form's button, then the rest of the page in
// the order it was built: stated here, not left to the order in which the
// form and the page's buttons happened to be built and re-parented.
void StartingPageWidget::putCodeFormFirstInTabOrder()
{
    QList<QWidget *> form;
    QList<QWidget *> rest;
    // Walks the focus chain once around, from the page back to itself, keeping descendants that
    // take focus and sorting them into the form's group and the rest.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || w->focusPolicy() == Qt::NoFocus)
            continue;
        (m_form->isAncestorOf(w) ? form : rest).append(w);
    }
    // The field moves to the front of the form group if it was found: form [button, field] and
    // rest [refresh, back] become field, button, refresh, back.
    if (form.removeOne(m_form->field()))
        form.prepend(m_form->field());
    const QList<QWidget *> order = form + rest;
    // Each neighbouring pair is chained; with fewer than two widgets nothing is set.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void StartingPageWidget::resizeEvent(QResizeEvent *)
{
    // Every child is placed from rect() again.
    placeChildren();
}

void StartingPageWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // This fill is what shows when there is no video.
    p.fillRect(rect(), QuorvinTheme::of(this).videoBackground);
}

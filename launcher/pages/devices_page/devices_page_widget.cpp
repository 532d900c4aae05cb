/*
 * Builds the devices page and keeps it in step with the headset server: a header with the
 * monitoring indicator, a problem line, a scrolling column of DeviceSlotCard and a bottom bar with
 * the launch button. Every change is written into DevicesPageModel and followed by refresh, which
 * alone maps the model onto the widgets; changes come from a server table, a monitor check, app
 * state, language, hover or launch. runFirstFrame, queued from the constructor, registers the
 * table handler, follows the settings file and starts the monitor; a successful start installs a
 * periodic check. launchGame keeps the button unusable while a launch is sent and for
 * launchBusyPeriod after it.
 */
#include "launcher/pages/devices_page/devices_page_widget.h"

#include "launcher/app_state.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/custom_code/desktop/error_tracker.h"
#include "launcher/custom_code/device_agent_server/device_agent_actions.h"
#include "launcher/pages/devices_page/device_slot_card.h"
#include "launcher/pages/devices_page/devices_page_model.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/widgets/empty_list_widget/empty_list_widget_widget.h"
#include "launcher/widgets/page_frame/page_frame.h"
#include "launcher/widgets/side_nav/side_nav_model.h"
#include "qv_commons/display_text.h"
#include "qv_commons/quorvin_animations.h"
#include "qv_commons/quorvin_util.h"
#include "qv_theme/plain_label.h"
#include "qv_theme/quorvin_theme.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The pulsing red dot beside "Monitoring is running". The dot is drawn once
// into a picture and the pulse only changes the opacity it is put through:
// as an installed effect the dot went off screen and back on every frame.
class MonitorDot : public QWidget
{
public:
    explicit MonitorDot(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("monitorDot"));
        setFixedSize(12, 12);
        // The effect is only the pulse's clock, never installed.
        m_pulse = new PageLoadEffect(pulsingFadeAnimation(), this);
        m_opacity = m_pulse->currentOpacity();
        // A repaint is requested only when the opacity actually changed between animation steps.
        connect(m_pulse->animation(), &QVariantAnimation::valueChanged, this, [this] {
            const double opacity = m_pulse->currentOpacity();
            if (opacity == m_opacity)
                return;
            m_opacity = opacity;
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // At zero opacity nothing is drawn, not even the cached picture.
        if (m_opacity <= 0)
            return;
        const QColor colour = QuorvinTheme::of().primary;
        const qreal dpr = devicePixelRatioF();
        // The picture is redrawn on first paint and whenever the theme colour or the device pixel
        // ratio changes; otherwise each frame only blits it.
        if (m_picture.isNull() || m_pictureColour != colour || m_picture.devicePixelRatio() != dpr) {
            m_picture = QPixmap(size() * dpr);
            m_picture.setDevicePixelRatio(dpr);
            m_picture.fill(Qt::transparent);
            QPainter into(&m_picture);
            into.setRenderHint(QPainter::Antialiasing);
            into.setPen(QPen(colour, 0.5));
            into.setBrush(colour);
            // Radius 6 on a 12 px square makes a circle, and the 0.25 inset keeps the 0.5 px pen
            // inside the widget.
            into.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 6, 6);
            m_pictureColour = colour;
        }
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    PageLoadEffect *m_pulse = nullptr;
    double m_opacity = 1;
    QPixmap m_picture;
    QColor m_pictureColour;
};

// Takes the style by value, so the caller's style is left unchanged.
QVTextStyle sized(QVTextStyle style, double size, int weight)
{
    style.fontSize = size;
    style.fontWeight = weight;
    return style;
}

} // namespace

DevicesPageWidget::DevicesPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DevicesPage"));
    m_model = createModel<DevicesPageModel>(this);
    const LightModeTheme theme = QuorvinTheme::of(this);
    const QVTextStyle body = theme.typography().bodyMedium();

    PageFrameWithRail frame = setUpPageFrame(this, m_model->sideNavModel, 10, [this] { refresh(); });
    auto *content = new QVBoxLayout;
    content->setContentsMargins(24, 16, 24, 16);
    content->setSpacing(12);
    frame.layout->addLayout(content, 1);

    auto *header = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    sized(body, 24, 600).applyTo(m_title);
    header->addWidget(m_title);
    header->addStretch(1);
    m_indicator = new QWidget(this);
    auto *indicator = new QHBoxLayout(m_indicator);
    indicator->setContentsMargins(0, 0, 0, 0);
    indicator->setSpacing(8);
    m_indicatorText = new QLabel(m_indicator);
    m_indicatorText->setTextFormat(Qt::PlainText);
    sized(body, 14, 400).applyTo(m_indicatorText);
    indicator->addWidget(m_indicatorText);
    indicator->addWidget(new MonitorDot(m_indicator));
    header->addWidget(m_indicator);
    content->addLayout(header);

    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(QuorvinTheme::css(theme.simon2)));
    content->addWidget(divider);

    m_problem = makePlainLabel(this, 16, 500, theme.error);
    m_problem->setWordWrap(true);
    m_problem->hide();
    content->addWidget(m_problem);

    m_scroll = new QScrollArea(this);
    // Resizable content makes the card list follow the viewport's width; with the horizontal bar
    // off, long texts elide instead of scrolling sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    m_cardColumn = new QVBoxLayout(list);
    m_cardColumn->setContentsMargins(0, 0, 8, 0);
    m_cardColumn->setSpacing(12);
    // The trailing stretch keeps the cards packed at the top; refresh inserts new cards before it.
    m_cardColumn->addStretch(1);
    m_scroll->setWidget(list);
    list->setAutoFillBackground(false); // setWidget turned it on
    content->addWidget(m_scroll, 1);
    m_empty = new EmptyListWidgetWidget(this);
    // The scroll area and the empty-list widget share this space, and refresh shows exactly one of
    // them.
    content->addWidget(m_empty, 1);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("devicesBottomBar"));
    bar->setStyleSheet(
        QStringLiteral("#devicesBottomBar { background: %1; border-radius: 8px; }").arg(QuorvinTheme::css(theme.clay)));
    auto *shadow = new QGraphicsDropShadowEffect(bar);
    shadow->setBlurRadius(4);
    shadow->setOffset(0, 2);
    shadow->setColor(theme.barShadow);
    bar->setGraphicsEffect(shadow);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 10, 12, 10);
    barRow->addStretch(1);
    QVButtonOptions options;
    options.textStyle = sized(body, 18, 400);
    options.textStyle.fontFamily = QuorvinTheme::kDisplayFont;
    options.textStyle.color = QuorvinTheme::of().info;
    options.height = 42;
    options.padding = QMarginsF(16, 0, 16, 0);
    options.color = theme.primary;
    options.disabledColor = theme.alternate;
    options.disabledTextColor = theme.secondaryText;
    options.iconColor = QuorvinTheme::of().info;
    options.iconPadding = QMarginsF(0, 0, 8, 0);
    options.borderRadius = QVCornerRadii::all(8);
    m_launch = new QVButtonWidget(QString(), options, nullptr, QVIcon::material(0xeb9b, 24), true, bar);
    barRow->addWidget(m_launch);
    content->addWidget(bar);

    // App state changes and language changes both rebuild the page through refresh.
    connect(QVAppState::instance(), &QVAppState::changed, this, &DevicesPageWidget::refresh);
    QVLanguageController::follow(this, [this] { refresh(); });
    // Fills titles and the empty list before the page is first shown; the monitor has not been
    // started yet.
    refresh();
    // The page's steps run once its first frame is on screen.
    QTimer::singleShot(0, this, &DevicesPageWidget::runFirstFrame);
}

DevicesPageWidget::~DevicesPageWidget()
{
    // The server keeps running and stops calling this page.
    setDeviceAgenHandler(this, QVAppState::instance()->headsetsCount(), {});
    m_model->maybeDispose();
}

void DevicesPageWidget::runFirstFrame()
{
    // Every callback holds a QPointer, so one that arrives after the page is destroyed finds it
    // null.
    QPointer<DevicesPageWidget> self(this);
    // Each table replaces the model's device list wholesale and is followed by a refresh.
    setDeviceAgenHandler(this, QVAppState::instance()->headsetsCount(), [self](const QList<DeviceInfoStruct> &table) {
        safeSetState<DevicesPageWidget>(self, [&] { self->m_model->devices = table; },
                                        [](DevicesPageWidget *page) { page->refresh(); });
    });
    // A token or port written into the settings file is taken while the page is open.
    followDeviceMonitor(this, [self] {
        safeSetState<DevicesPageWidget>(
            self,
            [&] {
                self->m_model->tokenRefusal = deviceTokenRefusal();
                // Before the start's answer the page has nothing to update.
                if (!self->m_model->monitorTimer && !self->m_model->monitorFailure)
                    return;
                // Once the start has answered, each settings change also reads the monitor's state
                // and failure from the server again.
                self->m_model->isMonitorActive = isDeviceMonitorActive();
                self->m_model->monitorFailure = deviceMonitorFailure();
            },
            [](DevicesPageWidget *page) { page->refresh(); });
    });
    // Read before the start, so a refusal already shows in the refresh that follows the start's
    // answer.
    m_model->tokenRefusal = deviceTokenRefusal();
    startDeviceMonitor(this, [self](std::optional<DeviceMonitorFailure> failure) {
        if (!self)
            return;
        if (failure) {
            // The port is taken or refused: no monitoring on this visit; the
            // next visit tries again. Every headset shows "Offline", so the
            // page says why.
            logMessage(QStringLiteral("Device monitor could not start: ") + failure->error);
            reportError(QStringLiteral("DeviceMonitor"), failure->error);
            // Storing the failure makes refresh show it on the problem line, and no periodic check
            // is created.
            self->m_model->monitorFailure = failure;
            self->refresh();
            return;
        }
        // startImmediately runs the first check at once instead of after monitorPeriod (10 s by
        // default). Each check stores its result both as monitorCheckResult and as
        // isMonitorActive, which drives the indicator and the launch button.
        self->m_model->monitorTimer = InstantTimer::periodic(
            DevicesPageModel::monitorPeriod,
            [self](InstantTimer &) {
                safeSetState<DevicesPageWidget>(
                    self,
                    [&] {
                        const bool active = isDeviceMonitorActive();
                        self->m_model->monitorCheckResult = active;
                        self->m_model->isMonitorActive = active;
                    },
                    [](DevicesPageWidget *page) { page->refresh(); });
            },
            /*startImmediately=*/true);
        // Refreshes so the cards get the 3 px border that marks a running timer.
        self->refresh();
    });
}

void DevicesPageWidget::refresh()
{
    const QVLocalizations texts = QVLocalizations::of(this);
    const LightModeTheme theme = QuorvinTheme::of(this);
    m_title->setText(texts.getText(QStringLiteral("81wrwshp")));
    m_indicatorText->setText(texts.getText(QStringLiteral("lgsdvd56")));
    // The indicator shows only while the last check or settings update found the monitor active.
    m_indicator->setVisible(m_model->isMonitorActive);
    // A monitor failure outranks a token refusal; a taken port names the port, and any other
    // failure appends the raw error.
    if (const auto &failure = m_model->monitorFailure) {
        m_problem->setText(failure->portTaken
                               ? texts.getText(QStringLiteral("p7tk4wq2")).arg(failure->port)
                               : texts.getText(QStringLiteral("h3sv9nfe")) + failure->error);
    } else if (const auto &refusal = m_model->tokenRefusal) {
        m_problem->setText(texts.getText(refusal->emptyToken ? QStringLiteral("k4tn0ems") : QStringLiteral("r7tk2wnd"))
                               .arg(refusal->file));
    }
    // When both clear, the label keeps its last text but is hidden.
    m_problem->setVisible(m_model->monitorFailure || m_model->tokenRefusal);

    // One card per slot, kept and updated in place.
    // A venue has a few dozen headsets; a flood of agents builds no more cards than this.
    const QList<DeviceInfoStruct> devices =
        m_model->devices.first(qMin<qsizetype>(m_model->devices.size(), qv::kListCards));
    // Cards are built only for the first kListCards rows. The overflow is logged once per distinct
    // oversized count: m_leftOutOf remembers the size last logged and returns to 0 when the table
    // fits, so a steady oversized table logs only once and a later overflow logs again.
    if (m_model->devices.size() > qv::kListCards && m_leftOutOf != m_model->devices.size())
        logMessage(qv::leftOutLine(QStringLiteral("Headsets"), m_model->devices.size(), qv::kListCards));
    m_leftOutOf = m_model->devices.size() > qv::kListCards ? m_model->devices.size() : 0;
    // Cards are matched to table rows by index, and surplus cards are deleted from the end.
    while (m_cards.size() > devices.size())
        delete m_cards.takeLast();
    while (m_cards.size() < devices.size()) {
        auto *card = new DeviceSlotCard(m_scroll->widget());
        // count() - 1 places the card before the trailing stretch.
        m_cardColumn->insertWidget(m_cardColumn->count() - 1, card);
        // Hover and leave update hoveredNumber and refresh, which moves the highlighted border to
        // the right card.
        connect(card, &DeviceSlotCard::hovered, this, [this](qint64 number) {
            m_model->hoveredNumber = number;
            refresh();
        });
        connect(card, &DeviceSlotCard::left, this, [this] {
            m_model->hoveredNumber.reset();
            refresh();
        });
        m_cards.append(card);
    }
    const bool timerRuns = isActive(m_model->monitorTimer);
    const QString locale = texts.languageCode();
    for (int i = 0; i < devices.size(); ++i) {
        DeviceSlotCard *card = m_cards.at(i);
        // These texts are passed on every refresh; the card ignores a set that has not changed.
        card->setTexts(texts.getText(QStringLiteral("j6tc805r")), texts.getText(QStringLiteral("0w07mlsf")),
                       texts.getText(QStringLiteral("n2440s7v")),
                       texts.getVariableText({{"en", QStringLiteral("No started game")},
                                              {"ru", QStringLiteral("Игра не запущена")},
                                              {"es", QStringLiteral("Ningún juego iniciado")},
                                              {"de", QStringLiteral("Kein Spiel gestartet")},
                                              {"zh_Hans", QStringLiteral("未启动游戏")},
                                              {"pt", QStringLiteral("Nenhum jogo iniciado")}}));
        card->setDevice(devices.at(i), locale);
        const bool hovered = m_model->hoveredNumber && *m_model->hoveredNumber == card->number();
        // The border is 3 px while the monitor timer runs and 0 otherwise; only the hovered card's
        // border has a visible colour.
        card->setBorder(timerRuns ? 3 : 0, hovered ? theme.primary : QColor(Qt::transparent));
    }
    m_scroll->setVisible(!devices.isEmpty());
    m_empty->setVisible(devices.isEmpty());

    m_launch->setText(texts.getText(QStringLiteral("d5cz7zmx")));
    const bool usable = m_model->isMonitorActive && !m_model->isLaunching;
    // The press callback is replaced only when usability differs from the button's current state;
    // an empty callback is given while the monitor is inactive or a launch is running.
    if (usable != m_launch->isButtonEnabled()) {
        // The callback receives a done function, which launchGame calls once the button may take a
        // press again.
        m_launch->setOnPressed(usable ? QVAsyncCallback([this](QVAsyncCallback::Done done) { launchGame(std::move(done)); })
                                      : QVAsyncCallback());
    }
}

void DevicesPageWidget::launchGame(std::function<void()> done)
{
    // A press that arrives during a launch completes its done at once and sends nothing.
    if (m_model->isLaunching) {
        done();
        return;
    }
    m_model->isLaunching = true;
    // Refreshing now makes the button unusable before the send starts.
    refresh();
    QPointer<DevicesPageWidget> self(this);
    launchDeviceApp(this, [self, done](std::optional<QString> error) {
        if (!self)
            return;
        if (error) {
            // A failed send has nothing to wait for: the button is usable again
            // at once and the operator learns why.
            self->m_model->isLaunching = false;
            self->refresh();
            done();
            self->tellLaunchFailed(*error);
            return;
        }
        // After a successful send the button stays busy for launchBusyPeriod (3 s by default);
        // because self is the timer's context, the timer does not fire if the page is destroyed
        // meanwhile.
        QTimer::singleShot(DevicesPageModel::launchBusyPeriod, self, [self, done] {
            self->m_model->isLaunching = false;
            self->refresh();
            done();
        });
    });
}

void DevicesPageWidget::tellLaunchFailed(const QString &error)
{
    const QVLocalizations texts = QVLocalizations::of(this);
    QString text;
    // The error text is matched by substring: a missing packageName is checked first, then a
    // server that is not running, and anything else shows a generic prefix followed by the raw
    // error.
    if (error.contains(QLatin1String("packageName"))) {
        text = texts.getVariableText(
            {{"en",
              QStringLiteral(
                  "The headset game is not set: add its application id as \"packageName\" in device_agent.json.")},
             {"ru", QStringLiteral("Игра для гарнитур не задана: укажите её идентификатор приложения в \"packageName\" "
                                   "в device_agent.json.")},
             {"es", QStringLiteral("El juego de los visores no está configurado: añade su id de aplicación como "
                                   "\"packageName\" en device_agent.json.")},
             {"de", QStringLiteral("Das Headset-Spiel ist nicht festgelegt: trage seine App-ID als \"packageName\" in "
                                   "device_agent.json ein.")},
             {"zh_Hans", QStringLiteral("未设置头显游戏：请在 device_agent.json 的 \"packageName\" 中填写其应用 ID。")},
             {"pt", QStringLiteral("O jogo dos headsets não está definido: adicione o id do aplicativo como "
                                   "\"packageName\" em device_agent.json.")}});
    } else if (error.contains(QLatin1String("not running"))) {
        text = texts.getVariableText(
            {{"en", QStringLiteral("The headset server is not running. Open this page again to start it.")},
             {"ru", QStringLiteral("Сервер гарнитур не запущен. Откройте эту страницу снова, чтобы запустить его.")},
             {"es",
              QStringLiteral("El servidor de visores no está en marcha. Vuelve a abrir esta página para iniciarlo.")},
             {"de", QStringLiteral("Der Headset-Server läuft nicht. Öffne diese Seite erneut, um ihn zu starten.")},
             {"zh_Hans", QStringLiteral("头显服务器未运行。请重新打开此页面以启动它。")},
             {"pt", QStringLiteral(
                        "O servidor dos headsets não está em execução. Abra esta página novamente para iniciá-lo.")}});
    } else {
        text = texts.getVariableText({{"en", QStringLiteral("The game could not be launched: ")},
                                      {"ru", QStringLiteral("Не удалось запустить игру: ")},
                                      {"es", QStringLiteral("No se pudo iniciar el juego: ")},
                                      {"de", QStringLiteral("Das Spiel konnte nicht gestartet werden: ")},
                                      {"zh_Hans", QStringLiteral("无法启动游戏：")},
                                      {"pt", QStringLiteral("Não foi possível iniciar o jogo: ")}}) +
               error;
    }
    // The raw error goes to the debug log whichever message is shown.
    qWarning().noquote() << "Launch Game failed:" << error;
    // The alert's title reuses the launch button's text.
    const QString title = texts.getText(QStringLiteral("d5cz7zmx"));
    // The alert blocks; it runs after this handler has returned.
    QMetaObject::invokeMethod(qApp, [title, text] { showOkPlatformAlert(title, text); }, Qt::QueuedConnection);
}

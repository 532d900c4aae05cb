/*
 * Builds and drives the settings page. A column of setting rows, two buttons and a note sits
 * beside a side panel whose animated logo opens a titles dialog. The constructor builds the
 * widgets once and seeds SettingsPageModel from QVAppState. refresh() then reapplies every
 * localized text, drop-down option and callback. It runs on each app-state change, language change
 * and side-nav refresh, and after most handlers. Controls write straight to QVAppState. The zone
 * pick, a refused downloads path and log out open modal dialogs, after which the page checks a
 * QPointer before touching itself, since it may have been destroyed meanwhile.
 */
#include "launcher/pages/settings_page/settings_page_widget.h"

#include "launcher/actions/change_game_zone.h"
#include "launcher/actions/version_folders.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/dialogs/information_dialogue/show_information_dialogue.h"
#include "launcher/dialogs/titles_dialog/show_titles_dialog.h"
#include "launcher/environment_values.h"
#include "launcher/pages/settings_page/downloads_root_check.h"
#include "launcher/pages/settings_page/settings_logo.h"
#include "launcher/pages/settings_page/settings_page_model.h"
#include "launcher/pages/settings_page/settings_side_panel.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/nav/nav.h"
#include "launcher/quorvin/quorvin_language_selector.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/widgets/page_frame/page_frame.h"
#include "qv_commons/quorvin_util.h"
#include "qv_theme/plain_label.h"
#include "qv_theme/quorvin_theme.h"

#include <QAbstractButton>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace {

// These colours are copied from the theme once, during static initialization. The checkbox, volume
// indicator, log-out button and drop-downs all use the copies.
const QColor kRed = QuorvinTheme::of().primary;
const QColor kFieldFill = QuorvinTheme::of().simon2;

// Red with a white tick when set, a dark outline when clear.
class SettingsCheckBox : public QAbstractButton
{
public:
    // Checkable, so a click flips isChecked() and emits toggled(). The page listens to toggled().
    explicit SettingsCheckBox(QWidget *parent) : QAbstractButton(parent)
    {
        setCheckable(true);
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 3-pixel inset leaves an 18-pixel box at (3,3). The tick then runs from (6.96,12.36)
        // to (10.56,15.96) to (17.04,8.40).
        const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(kRed);
            p.drawRoundedRect(box, 3, 3);
            p.setPen(QPen(QuorvinTheme::of().info, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
            tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        } else {
            p.setPen(QPen(QuorvinTheme::of().secondaryText, 2));
            p.setBrush(Qt::NoBrush);
            // The outline is shrunk one more pixel, so the 2-pixel pen stays within the area that
            // the filled checked box covers.
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
        }
    }
};

// A click on the track jumps there (QSlider would only page-step).
class VolumeSlider : public QSlider
{
public:
    explicit VolumeSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            QStyleOptionSlider option;
            initStyleOption(&option);
            // The handle rect is asked of the style, so a press on the handle itself keeps
            // QSlider's normal drag behaviour.
            const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
            if (!handle.contains(event->position().toPoint())) {
                // The pointer's x minus half the handle is mapped over the track length left after
                // the handle. With a 300-pixel slider and a 16-pixel handle, span is 284. A click
                // at x 150 gives position 142, and 142 / 284 of 0..100 is 50. The handle thus ends
                // up under the pointer before QSlider handles the press.
                const int span = width() - handle.width();
                setValue(QStyle::sliderValueFromPosition(minimum(), maximum(),
                                                         int(event->position().x()) - handle.width() / 2, span));
            }
        }
        QSlider::mousePressEvent(event);
    }
};

// Shared look of the information and partner buttons: 40 high, transparent fill, a 1-pixel
// lightOutline border and 8-pixel corners. When disabled, the fill stays transparent and the text
// turns the theme's george colour.
QVButtonOptions outlinedButtonOptions()
{
    QVButtonOptions o = fullWidthDisplayButton(40, Qt::transparent);
    o.textStyle.fontSize = 14;
    o.padding = QMarginsF(8, 0, 8, 0);
    o.disabledColor = Qt::transparent;
    o.disabledTextColor = QuorvinTheme::of().george;
    o.iconColor = QuorvinTheme::of().info;
    o.iconPadding = QMarginsF(0, 0, 0, 0);
    o.borderRadius = QVCornerRadii::all(8);
    o.borderSide = QVBorderSide{QuorvinTheme::of().lightOutline, 1};
    return o;
}

// Maps a refusal to its message in the current language. NotAbsolute fills %1 with the default
// downloads path as an example. None, and any value not listed, yields an empty string.
QString downloadsRootProblemText(const QVLocalizations &loc, DownloadsRootProblem problem)
{
    switch (problem) {
    case DownloadsRootProblem::NotAbsolute:
        return loc.getVariableText({
                      {"en", QStringLiteral("Enter the full path of a folder, for example %1.")},
                      {"ru", QStringLiteral("Укажите полный путь к папке, например %1.")},
                      {"es", QStringLiteral("Introduce la ruta completa de una carpeta, por ejemplo %1.")},
                      {"de", QStringLiteral("Geben Sie den vollständigen Pfad eines Ordners ein, zum Beispiel %1.")},
                      {"zh_Hans", QStringLiteral("请输入文件夹的完整路径，例如 %1。")},
                      {"pt", QStringLiteral("Informe o caminho completo de uma pasta, por exemplo %1.")},
                  })
            .arg(defaultDownloadsPath());
    case DownloadsRootProblem::DriveOrShareRoot:
        return loc.getVariableText({
            {"en",
             QStringLiteral("A drive, a network share or the root folder cannot be the downloads folder. Choose a "
                            "folder inside it.")},
            {"ru", QStringLiteral("Корень диска, сетевой папки или файловой системы не может быть папкой загрузок. "
                                  "Выберите папку внутри него.")},
            {"es",
             QStringLiteral("La raíz de una unidad, de un recurso compartido o del sistema no puede ser la carpeta "
                            "de descargas. Elige una carpeta dentro de ella.")},
            {"de",
             QStringLiteral("Das Stammverzeichnis eines Laufwerks, einer Freigabe oder des Systems kann nicht der "
                            "Download-Ordner sein. Wählen Sie einen Ordner darin.")},
            {"zh_Hans", QStringLiteral("磁盘、网络共享或根目录不能作为下载文件夹。请选择其中的一个文件夹。")},
            {"pt", QStringLiteral("A raiz de uma unidade, de um compartilhamento de rede ou do sistema não pode ser a "
                                  "pasta de downloads. Escolha uma pasta dentro dela.")},
        });
    case DownloadsRootProblem::NotCreatable:
        return loc.getVariableText({{"en", QStringLiteral("The folder could not be created.")},
                                    {"ru", QStringLiteral("Не удалось создать папку.")},
                                    {"es", QStringLiteral("No se pudo crear la carpeta.")},
                                    {"de", QStringLiteral("Der Ordner konnte nicht erstellt werden.")},
                                    {"zh_Hans", QStringLiteral("无法创建该文件夹。")},
                                    {"pt", QStringLiteral("Não foi possível criar a pasta.")}});
    case DownloadsRootProblem::NotFolder:
        return loc.getVariableText({{"en", QStringLiteral("This path names a file, not a folder.")},
                                    {"ru", QStringLiteral("Этот путь указывает на файл, а не на папку.")},
                                    {"es", QStringLiteral("Esta ruta es un archivo, no una carpeta.")},
                                    {"de", QStringLiteral("Dieser Pfad ist eine Datei, kein Ordner.")},
                                    {"zh_Hans", QStringLiteral("该路径是文件，不是文件夹。")},
                                    {"pt", QStringLiteral("Este caminho é um arquivo, não uma pasta.")}});
    case DownloadsRootProblem::NotWritable:
        return loc.getVariableText({{"en", QStringLiteral("The launcher cannot write to this folder.")},
                                    {"ru", QStringLiteral("Лаунчер не может записывать в эту папку.")},
                                    {"es", QStringLiteral("El launcher no puede escribir en esta carpeta.")},
                                    {"de", QStringLiteral("Der Launcher kann in diesen Ordner nicht schreiben.")},
                                    {"zh_Hans", QStringLiteral("启动器无法写入该文件夹。")},
                                    {"pt", QStringLiteral("O launcher não consegue gravar nesta pasta.")}});
    case DownloadsRootProblem::None:
        break;
    }
    return {};
}

// The keys must match the keys SettingsLogo passes to addLayer, or a layer gets no matching
// animation. turn() builds a fresh AnimationInfo for each of the two turning layers. The flicker
// value is built once and copied into the map.
AnimationsMap logoAnimations()
{
    const auto turn = [] {
        return AnimationInfo(
            [] { return QList<AnimationEffect>{AnimationEffect::rotate(0, 150000, QEasingCurve::Linear, 0, -1)}; },
            /*loop=*/true, /*reverse=*/false);
    };
    const AnimationInfo flicker(
        [] {
            return QList<AnimationEffect>{AnimationEffect::shimmer(0, 100, QEasingCurve::InOutQuad,
                                                                   QuorvinTheme::of().goldShimmer, 0.524)};
        },
        true, false);
    return {
        {QStringLiteral("containerOnPageLoadAnimation1"), turn()},
        {QStringLiteral("containerOnPageLoadAnimation2"), buttonShimmerAnimation()},
        {QStringLiteral("imageOnPageLoadAnimation1"), turn()},
        {QStringLiteral("imageOnPageLoadAnimation2"), buttonShimmerAnimation()},
        {QStringLiteral("imageOnPageLoadAnimation3"), flicker},
    };
}

} // namespace

SettingsPageWidget::SettingsPageWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SettingsPage"));
    // The model is created before setUpPageFrame, which is handed m_model->sideNavModel.
    m_model = createModel<SettingsPageModel>(this);
    QTimer::singleShot(0, [] { logMessage(QStringLiteral("Load settings page")); });
    // Kept as a member because the side panel is built from this same map further down.
    m_animationsMap = logoAnimations();

    const auto theme = QuorvinTheme::of(this);
    // The frame's callback is refresh(), so a side-nav-driven reload redraws this page's texts
    // too.
    PageFrameWithRail frame = setUpPageFrame(this, m_model->sideNavModel, 2, [this] { refresh(); });

    // Title row: "Settings" and "Log Out".
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(24, 16, 24, 16);
    m_title = makePlainLabel(frame.content, theme.headlineSmall());
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    m_logOutButton = buildLogOutButton();
    titleRow->addWidget(m_logOutButton, 0, Qt::AlignVCenter);
    frame.layout->addLayout(titleRow);

    auto *divider = new QWidget(frame.content);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, theme.simon2);
    divider->setPalette(dividerPalette);
    frame.layout->addWidget(divider);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    frame.layout->addLayout(body, 1);

    auto *column = new QWidget(frame.content);
    column->setObjectName(QStringLiteral("settingsColumn"));
    column->setFixedWidth(kSettingsColumnWidth);
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(24, 24, 24, 24);
    rows->setSpacing(16);
    body->addWidget(column);

    // Each label is stored with its localization key in m_rowLabels, so refresh() can reset every
    // row's text when the language changes. The label stretches and the control stays
    // right-aligned.
    auto addRow = [&](const QString &key, QWidget *control) {
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        QLabel *label = makePlainLabel(column, 16, 400, theme.secondaryText);
        m_rowLabels.append({label, key});
        row->addWidget(label, 1);
        row->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
        rows->addLayout(row);
    };

    // "Game Zone": a drop-down or the code as text, chosen at every refresh.
    m_zoneControlBox = new QWidget(column);
    auto *zoneBox = new QHBoxLayout(m_zoneControlBox);
    zoneBox->setContentsMargins(0, 0, 0, 0);
    m_zoneCodeText = makePlainLabel(m_zoneControlBox, theme.titleSmall());
    m_zoneCodeText->setObjectName(QStringLiteral("zoneCodeText"));
    zoneBox->addWidget(m_zoneCodeText, 0, Qt::AlignRight | Qt::AlignVCenter);
    addRow(QStringLiteral("4zjiaon3"), m_zoneControlBox);

    // "Volume".
    auto *volumeBox = new QWidget(column);
    // The slider is placed at y 10 inside a 40-pixel box. This leaves the top for the value
    // indicator, which placeVolumeIndicator puts at y 0 and 14 pixels high.
    volumeBox->setFixedSize(300, 40);
    m_volumeSlider = new VolumeSlider(volumeBox);
    m_volumeSlider->setObjectName(QStringLiteral("volumeSlider"));
    m_volumeSlider->setRange(0, 100);
    m_volumeSlider->setSingleStep(1);
    m_volumeSlider->setPageStep(10);
    m_volumeSlider->setGeometry(0, 10, 300, 28);
    m_volumeSlider->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal{height:4px;background:%1;border-radius:2px;}"
        "QSlider::sub-page:horizontal{background:%2;border-radius:2px;}"
        "QSlider::handle:horizontal{background:%2;width:16px;height:16px;margin:-6px 0;border-radius:8px;}")
                                      .arg(QuorvinTheme::css(theme.simon), QuorvinTheme::css(theme.primary)));
    m_volumeIndicator = makePlainLabel(volumeBox, 11, 600, QuorvinTheme::of().info);
    m_volumeIndicator->setObjectName(QStringLiteral("volumeIndicator"));
    m_volumeIndicator->setAlignment(Qt::AlignCenter);
    m_volumeIndicator->setAutoFillBackground(true);
    QPalette indicatorPalette = m_volumeIndicator->palette();
    indicatorPalette.setColor(QPalette::Window, kRed);
    m_volumeIndicator->setPalette(indicatorPalette);
    m_volumeIndicator->hide();
    addRow(QStringLiteral("oaiziart"), volumeBox);
    // Every value change updates the model and moves the indicator. Storing to QVAppState waits
    // for sliderReleased while the handle is held down.
    connect(m_volumeSlider, &QSlider::valueChanged, this, [this](int value) {
        m_model->volumeValue = value;
        placeVolumeIndicator();
        // A drag stores when it ends; a click on the track or a key has no drag.
        if (!m_volumeSlider->isSliderDown())
            storeVolume();
    });
    // The indicator is visible only while the handle is held, and it is positioned at once so it
    // does not flash at a stale spot.
    connect(m_volumeSlider, &QSlider::sliderPressed, this, [this] {
        m_volumeIndicator->show();
        placeVolumeIndicator();
    });
    connect(m_volumeSlider, &QSlider::sliderReleased, this, [this] {
        m_volumeIndicator->hide();
        storeVolume();
    });

    // "Downloads path".
    m_downloadsPathField = new QLineEdit(column);
    m_downloadsPathField->setObjectName(QStringLiteral("downloadsPathField"));
    m_downloadsPathField->setFixedSize(300, 40);
    // The field starts with the stored path. An empty field shows the default path as a
    // placeholder, matching checkDownloadsRoot, where "" keeps the built-in root.
    m_downloadsPathField->setText(QVAppState::instance()->downloadsPath());
    m_downloadsPathField->setPlaceholderText(defaultDownloadsPath());
    m_downloadsPathField->setFont(theme.bodyMedium().font());
    m_downloadsPathField->setStyleSheet(QStringLiteral(
        "QLineEdit{background:%1;color:%2;border:none;border-radius:8px;padding:0 12px;}")
                                              .arg(QuorvinTheme::css(theme.simon2), QuorvinTheme::css(theme.info)));
    QPalette fieldPalette = m_downloadsPathField->palette();
    fieldPalette.setColor(QPalette::PlaceholderText, QuorvinTheme::of().george);
    m_downloadsPathField->setPalette(fieldPalette);
    m_model->downloadsPathController = m_downloadsPathField;
    // Only Return submits. Text typed without pressing Return is never checked or stored.
    connect(m_downloadsPathField, &QLineEdit::returnPressed, this, [this] { submitDownloadsPath(); });
    addRow(QStringLiteral("n9pgc8n1"), m_downloadsPathField);

    // "Language".
    m_languageSelector = new QuorvinLanguageSelector({}, column); // set up by refresh()
    addRow(QStringLiteral("gpmktw9w"), m_languageSelector);

    // "Logs History".
    m_model->retentionDropDownValue = QVAppState::instance()->logRetentionDays();
    m_model->retentionDropDownController =
        std::make_unique<FormFieldController<qint64>>(m_model->retentionDropDownValue);
    QuorvinDropDown<qint64>::Params retention;
    retention.controller = m_model->retentionDropDownController.get();
    m_retentionDropDown = new QuorvinDropDown<qint64>(retention, column);
    addRow(QStringLiteral("jmfq2v6s"), m_retentionDropDown);

    // "Auto launch admin app".
    m_model->autoLaunchValue = QVAppState::instance()->isAutoLaunchAdminApp();
    m_autoLaunchCheckBox = new SettingsCheckBox(column);
    m_autoLaunchCheckBox->setObjectName(QStringLiteral("autoLaunchCheckBox"));
    // The initial state is set before the toggled handler is connected, so showing the stored
    // value does not write it back or refresh.
    m_autoLaunchCheckBox->setChecked(*m_model->autoLaunchValue);
    connect(m_autoLaunchCheckBox, &QAbstractButton::toggled, this, [this](bool on) {
        m_model->autoLaunchValue = on;
        QVAppState::instance()->setIsAutoLaunchAdminApp(on);
        // The state write already emits QVAppState::changed, which is connected to refresh()
        // below; this refresh() runs on top of that one.
        refresh();
    });
    addRow(QStringLiteral("4vmilff0"), m_autoLaunchCheckBox);

    // The two buttons and the note.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QVButtonOptions infoOptions = outlinedButtonOptions();
    // The text is set by refresh(). The callback passes its done handle to the dialog, so the
    // button's async press lasts as long as the dialog does.
    m_systemInformationButton = new QVButtonWidget(
        QString(), infoOptions,
        QVAsyncCallback([this](QVAsyncCallback::Done done) { showInformationDialogue(this, std::move(done)); }),
        QVIcon::material(0xe88e, 18, QuorvinTheme::of().info), /*showLoadingIndicator=*/false, column); // info
    QVButtonOptions partnerOptions = outlinedButtonOptions();
    partnerOptions.iconAlignment = QVButtonOptions::IconAlignment::End;
    // Created with no press callback. refresh() installs one only when a partner site is
    // configured.
    m_partnerButton =
        new QVButtonWidget(QString(), partnerOptions, nullptr, QVIcon::material(0xe89e, 18, QuorvinTheme::of().info),
                           false, column); // open_in_new
    buttons->addWidget(m_systemInformationButton, 1);
    buttons->addWidget(m_partnerButton, 1);
    rows->addLayout(buttons);
    // Expressed against the row spacing: 6 − 16 = −10 pixels added between the buttons and the
    // note.
    rows->addSpacing(6 - rows->spacing());
    m_note = makePlainLabel(column, 12, 400, theme.secondaryText);
    rows->addWidget(m_note);
    rows->addStretch(1);

    m_sidePanel = new SettingsSidePanel(m_animationsMap, frame.content);
    // The logo's tap comes back to the page, which decides in onLogoTapped whether anything opens.
    connect(m_sidePanel->logo(), &SettingsLogo::tapped, this, &SettingsPageWidget::onLogoTapped);
    body->addWidget(m_sidePanel, 1);

    // Taken once: the page shows what it wrote itself afterwards.
    m_model->volumeValue = std::round(QVAppState::instance()->volume());
    {
        const QSignalBlocker block(m_volumeSlider);
        m_volumeSlider->setValue(int(*m_model->volumeValue));
    }

    // Every app-state change and every language change reruns refresh(). refresh() runs once now
    // and once more on the first turn of the event loop.
    connect(QVAppState::instance(), &QVAppState::changed, this, [this] { refresh(); });
    QVLanguageController::follow(this, [this] { refresh(); });
    refresh();
    QTimer::singleShot(0, this, [this] { refresh(); });
}

SettingsPageWidget::~SettingsPageWidget()
{
    logMessage(QStringLiteral("Disponse settings page"));
    // Releases the side-nav model that the model holds.
    m_model->dispose();
}

QVButtonWidget *SettingsPageWidget::buildLogOutButton()
{
    // Red text and icon on a transparent 30-pixel button, with the icon after the text. The text
    // itself is set by refresh(). A press runs logOut().
    QVButtonOptions o;
    QVTextStyle label = QuorvinTheme::of(this).titleSmall();
    label.fontFamily = QuorvinTheme::kDisplayFont;
    label.fontSize = 14;
    label.fontWeight = 500;
    label.color = kRed;
    o.textStyle = label;
    o.height = 30;
    o.padding = QMarginsF(8, 0, 8, 0);
    o.color = Qt::transparent;
    o.iconColor = kRed;
    o.iconAlignment = QVButtonOptions::IconAlignment::End;
    o.borderRadius = QVCornerRadii::all(8);
    auto *button = new QVButtonWidget(QString(), o, QVAsyncCallback([this] { logOut(); }),
                                      QVIcon::material(0xe9ba, 18, kRed), false, this); // logout
    button->setObjectName(QStringLiteral("logOutButton"));
    return button;
}

// Rebuilds every localized text and the full parameters of the language selector and retention
// drop-down on each call. Repeated calls therefore converge on the current state and language.
void SettingsPageWidget::refresh()
{
    const QVLocalizations loc = QVLocalizations::of(this);
    m_title->setText(loc.getText(QStringLiteral("y5s4spjo")));
    for (const auto &[label, key] : m_rowLabels)
        label->setText(loc.getText(key));
    m_logOutButton->setText(loc.getText(QStringLiteral("xatrd6n6")));

    refreshZoneRow();

    // Kept in step with the slider, so a language change or a state refresh never shows a stale
    // number in the indicator.
    m_volumeIndicator->setText(QString::number(m_volumeSlider->value()));

    QuorvinLanguageSelector::Params language;
    language.width = 200;
    language.height = 40;
    language.backgroundColor = kFieldFill;
    language.borderColor = Qt::transparent;
    language.borderRadius = 12;
    QVTextStyle languageStyle = QuorvinTheme::of(this).bodyMedium();
    languageStyle.color = QuorvinTheme::of().info;
    language.textStyle = languageStyle;
    language.currentLanguage = loc.languageCode();
    language.languages = QVLocalizations::languages();
    language.onChanged = [this](const QString &code) { setAppLanguage(this, code); };
    m_languageSelector->setParams(language);

    QuorvinDropDown<qint64>::Params retention;
    retention.hintText = loc.getText(QStringLiteral("wru540wa"));
    // Options and labels pair up by index: 0, 1, 3 and 7 take the four labels in this order.
    // Reordering one list without the other would mislabel the values.
    retention.options = {0, 1, 3, 7};
    retention.optionLabels = {loc.getText(QStringLiteral("v6f87thf")), loc.getText(QStringLiteral("6p6yu70p")),
                              loc.getText(QStringLiteral("3uouzpww")), loc.getText(QStringLiteral("0d6tlbqu"))};
    retention.onChanged = [this](const std::optional<qint64> &value) {
        m_model->retentionDropDownValue = value;
        // A cleared selection stores 0, the same as the first option.
        QVAppState::instance()->setLogRetentionDays(value.value_or(0));
    };
    retention.icon = QVIcon::material(0xe5cf, 24, QuorvinTheme::of().secondaryText); // expand_more
    retention.width = 200;
    retention.height = 40;
    retention.fillColor = QuorvinTheme::of().lionel;
    retention.borderRadius = 12;
    QVTextStyle retentionStyle = QuorvinTheme::of(this).bodyMedium();
    retentionStyle.color = QuorvinTheme::of().info;
    retention.textStyle = retentionStyle;
    m_retentionDropDown->setParams(retention);

    m_systemInformationButton->setText(loc.getText(QStringLiteral("3yu7anzw")));
    m_partnerButton->setText(loc.getText(QStringLiteral("pqd6a2af")));
    // Read on every refresh, so the partner button's action follows the configured address each
    // time.
    const QString partnerSite = QVDevEnvironmentValues::instance().partnerSite;
    // Without an address there is nothing to open.
    if (partnerSite.trimmed().isEmpty())
        m_partnerButton->setOnPressed(nullptr);
    else
        m_partnerButton->setOnPressed(QVAsyncCallback([partnerSite] { launchURL(partnerSite); }));
    m_note->setText(loc.getText(QStringLiteral("rzylblw5")));

    // The side panel refreshes last, after the page's own texts.
    m_sidePanel->refresh();
}

// The drop-down appears only when the current zone code has a record, as reported by
// zoneRecordWithCode. Otherwise the code is shown as plain text, and any drop-down built earlier
// is hidden.
void SettingsPageWidget::refreshZoneRow()
{
    const QVAppState *state = QVAppState::instance();
    const QString zone = state->gameZoneCode();
    const bool offered = zoneRecordWithCode(zone).has_value();
    m_zoneCodeText->setVisible(!offered);
    m_zoneCodeText->setText(zone);
    if (!offered) {
        if (m_zoneDropDown)
            m_zoneDropDown->hide();
        return;
    }

    // The controller is built lazily, on the first refresh that offers a zone. It is seeded from a
    // pending pick in the model or, failing that, from the zone in force.
    if (!m_model->zoneDropDownController) {
        if (!m_model->zoneDropDownValue)
            m_model->zoneDropDownValue = zone;
        m_model->zoneDropDownController =
            std::make_unique<FormFieldController<QString>>(m_model->zoneDropDownValue);
    }
    // A zone changed elsewhere (the system information dialog) shows here
    // too, unless the operator is being asked about a pick of his own.
    if (!m_zoneQuestionOpen)
        m_model->zoneDropDownController->setValue(zone);
    // The parameters are rebuilt from the state's device list on every refresh, so added or
    // removed records show at once.
    QuorvinDropDown<QString>::Params p;
    p.controller = m_model->zoneDropDownController.get();
    p.hintText = zone;
    // A record without a code has no zone to switch to: it is not offered.
    const DeviceStruct stored = state->device();
    // heldPosition is set only while still negative, so it takes the first match. It counts
    // options appended so far, skipping codeless records. For records A with code "x", B with no
    // code, and C with code "y" stored, options become ["x","y"] and heldPosition becomes 1.
    for (const DeviceStruct &record : state->devices) {
        if (record.gameZoneCode().isEmpty())
            continue;
        // Of two records of one code the box shows the stored one, the one
        // "Start" runs as.
        if (p.heldPosition < 0 && record == stored)
            p.heldPosition = p.options.size();
        p.options.append(record.gameZoneCode());
        // The zone's title when the record has one, else "Unknown".
        p.optionLabels.append(valueOrDefault(record.hasGameZoneTitle() ? std::optional<QString>(record.gameZoneTitle())
                                                                       : std::nullopt,
                                             QStringLiteral("Unknown")));
    }
    p.labelPerItem = true;
    p.onChanged = [this](const std::optional<QString> &value) { onZonePicked(value); };
    p.icon = QVIcon::material(0xe5cf, 24, QuorvinTheme::of().secondaryText); // expand_more
    p.width = 300;
    p.height = 40;
    p.fillColor = kFieldFill;
    p.borderRadius = 8;
    p.borderWidth = 0;
    p.borderColor = Qt::transparent;
    QVTextStyle style = QuorvinTheme::of(this).bodyMedium();
    style.color = QuorvinTheme::of().info;
    p.textStyle = style;
    // The drop-down is created on the first offered refresh, named for lookup and added to the
    // zone box. Later refreshes only pass new parameters with setParams.
    if (!m_zoneDropDown) {
        m_zoneDropDown = new QuorvinDropDown<QString>(p, m_zoneControlBox);
        m_zoneDropDown->setObjectName(QStringLiteral("zoneDropDown"));
        m_zoneControlBox->layout()->addWidget(m_zoneDropDown);
    } else {
        m_zoneDropDown->setParams(p);
    }
    // Shown unconditionally, which undoes the hide from a refresh when the zone was not offered.
    m_zoneDropDown->show();
}

// Handles a pick from the zone drop-down by asking the operator to confirm. OK switches to the
// record with the picked code, and Cancel puts the drop-down back to the zone in force.
void SettingsPageWidget::onZonePicked(const std::optional<QString> &value)
{
    QVAppState *state = QVAppState::instance();
    // Setting the controller back after Cancel reports the zone in force: no pick.
    if (!value || *value == state->gameZoneCode())
        return;
    const QString picked = *value;
    // The question flag is set before this refresh, so refreshZoneRow keeps showing the pick
    // instead of resetting the controller to the zone in force.
    m_zoneQuestionOpen = true;
    m_model->zoneDropDownValue = picked;
    refresh();

    const QVLocalizations loc = QVLocalizations::of(this);
    QPointer<SettingsPageWidget> self(this);
    // Modal. The page can be destroyed while it is open, so nothing touches members until self is
    // checked.
    const bool ok = showOkCancelDialogue(zoneChangeTitle(loc, ZoneChangeAsker::SettingsPage),
                                         zoneChangeText(loc, ZoneChangeAsker::SettingsPage));
    if (!self)
        return;
    m_model->zoneChangeAnswer = ok;
    if (ok) {
        // The switch happens only if a record with the picked code still exists when the answer
        // comes. If it is gone, OK changes nothing.
        if (const std::optional<DeviceStruct> record = zoneRecordWithCode(picked))
            changeGameZone(picked, *record);
        m_zoneQuestionOpen = false;
    } else {
        m_zoneQuestionOpen = false;
        // The flag is cleared before setValue, so the pending pick is dropped. The value this
        // reports to onChanged equals the zone in force and is ignored.
        m_model->zoneDropDownValue.reset();
        m_model->zoneDropDownController->setValue(state->gameZoneCode());
    }
    if (self)
        refresh();
}

void SettingsPageWidget::storeVolume()
{
    // The slider holds an int in 0..100, so rounding leaves the value unchanged. It is stored as a
    // double and shown as an int.
    const double value = std::round(double(m_volumeSlider->value()));
    m_model->volumeValue = value;
    QVAppState::instance()->setVolume(value);
    m_volumeIndicator->setText(QString::number(int(value)));
}

// Builds the style option by hand from the slider's current position to get the handle rect the
// style would draw. The 28-pixel label is then centred over the handle, offset by the slider's x
// in its box. With the slider at x 0 and the handle centre at 150, the label spans 136 to 164.
void SettingsPageWidget::placeVolumeIndicator()
{
    m_volumeIndicator->setText(QString::number(m_volumeSlider->value()));
    QStyleOptionSlider option;
    option.initFrom(m_volumeSlider);
    option.orientation = Qt::Horizontal;
    option.minimum = m_volumeSlider->minimum();
    option.maximum = m_volumeSlider->maximum();
    option.sliderPosition = m_volumeSlider->sliderPosition();
    option.sliderValue = m_volumeSlider->value();
    const QRect handle =
        m_volumeSlider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, m_volumeSlider);
    const int w = 28;
    m_volumeIndicator->setGeometry(m_volumeSlider->x() + handle.center().x() - w / 2, 0, w, 14);
    m_volumeIndicator->raise();
}

// Checks the typed path. A refusal shows an alert with the reason and the trimmed text, and leaves
// both the stored path and the field's text unchanged. An accepted path is stored and shown in its
// stored form: native separators, or empty for the built-in root.
void SettingsPageWidget::submitDownloadsPath()
{
    QVAppState *state = QVAppState::instance();
    const QString typed = m_downloadsPathField->text();
    const DownloadsRootCheck check = checkDownloadsRoot(typed);
    const QVLocalizations loc = QVLocalizations::of(this);
    if (!check.root) {
        QPointer<SettingsPageWidget> self(this);
        showOkPlatformAlert(loc.getText(QStringLiteral("n9pgc8n1")),
                            downloadsRootProblemText(loc, check.problem) + QStringLiteral("\n\n") + typed.trimmed());
        if (self)
            refresh();
        return;
    }
    // The roots before and after are compared cleaned and with forward slashes. Spellings of one
    // folder that differ only in separators or a trailing slash therefore do not count as a move.
    const QString before = QDir::cleanPath(QDir::fromNativeSeparators(getDownloadsPath()));
    state->setDownloadsPath(*check.root);
    m_downloadsPathField->setText(*check.root);
    const QString after = QDir::cleanPath(QDir::fromNativeSeparators(getDownloadsPath()));
    if (before != after) {
        // What was checked or adopted lives under the old root.
        state->update([state] {
            state->downloadedVersions.clear();
            if (!(state->currentGameVersion() == VersionStruct()))
                state->updateCurrentGameVersionStruct([](VersionStruct &v) { v.setIsSynchronized(false); });
        });
    }
    // Runs after both branches of the root check, so texts and controls reflect the new state.
    refresh();
}

void SettingsPageWidget::onLogoTapped()
{
    // A tap opens the titles dialog only when the page's language code is "ru". In any other
    // language it does nothing.
    if (QVLocalizations::of(this).languageCode() != QLatin1String("ru"))
        return;
    showTitlesDialog(this);
}

// Asks for confirmation. On OK it clears the zone code, device, game server and pin code, and then
// the current version. It then navigates to StartingPage if the page still exists. On Cancel it
// only refreshes.
void SettingsPageWidget::logOut()
{
    const QVLocalizations loc = QVLocalizations::of(this);
    const QString title = loc.getVariableText({{"en", QStringLiteral("Exit")},
                                               {"ru", QStringLiteral("Выйти")},
                                               {"es", QStringLiteral("Salir")},
                                               {"de", QStringLiteral("Beenden")},
                                               {"zh_Hans", QStringLiteral("退出")},
                                               {"pt", QStringLiteral("Sair")}});
    const QString text = loc.getVariableText({
        {"en", QStringLiteral("Do you really want to leave this gaming area?")},
        {"ru", QStringLiteral("Вы действительно хотите выйти из этой игровой зоны?")},
        {"es", QStringLiteral("¿Estás seguro/a de que quieres salir de esta zona de juego?")},
        {"de", QStringLiteral("Sind Sie sicher, dass Sie diese Spielzone verlassen möchten?")},
        {"zh_Hans", QStringLiteral("您确定要退出这个游戏区域吗？")},
        {"pt", QStringLiteral("Você realmente deseja sair desta zona de jogo?")},
    });
    QPointer<SettingsPageWidget> self(this);
    const bool ok = showOkCancelDialogue(title, text);
    // The answer is recorded in the model only if the page survived the dialog. The state reset
    // below does not depend on the page.
    if (self)
        m_model->logOutAnswer = ok;
    if (ok) {
        QVAppState *state = QVAppState::instance();
        state->setGameZoneCode(QString());
        state->setDevice(DeviceStruct());
        state->gameServer = GameServerStruct();
        state->setPinCode(QString());
        // Else "Start" in the next zone would run this zone's version.
        state->update([state] { state->setCurrentGameVersion(VersionStruct()); });
        logMessage(QStringLiteral("Reset pin-code"));
        // Navigation is skipped when the page is already gone, and the state is reset either way.
        if (self)
            goNamed(QStringLiteral("StartingPage"));
        return;
    }
    if (self)
        refresh();
}

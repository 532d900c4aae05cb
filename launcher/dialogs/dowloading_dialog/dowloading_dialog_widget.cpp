#include "launcher/dialogs/dowloading_dialog/dowloading_dialog_widget.h"

#include "launcher/app_state.h"
#include "launcher/custom_code/widgets/downloading_files_widget.h"
#include "launcher/custom_code/widgets/rainbow_animated_widget.h"
#include "launcher/dialogs/dowloading_dialog/dowloading_dialog_model.h"
#include "launcher/dialogs/version_sync_dialog/show_version_sync_dialog.h"
#include "launcher/quorvin/custom_functions.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/qv_icon.h"
#include "launcher/widgets/close_button_widget/close_button_widget_widget.h"
#include "qv_theme/quorvin_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <limits>

namespace {
const QColor kDivider = QColor::fromRgba(0xFF262D34);
const QColor kBodyFill = QColor::fromRgba(0xFF14181B);
const QColor kBodyBorder = QColor::fromRgba(0xFF3E3E3E);
const QColor kAccent = QColor::fromRgba(0xFFE81134);
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// The body's rounded outline, 3 wide; the rainbow paints over its pixels.
// Stands in for the walkthrough's BorderWidgetWidget(3, accent, 12), which
// comes with the versions page.
class PanelFrame : public QWidget
{
public:
    explicit PanelFrame(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kAccent, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 12, 12);
    }
};

// The body box: dark fill with a thin grey border.
class PanelBody : public QWidget
{
public:
    using QWidget::QWidget;
    // Kept at the body's size, behind everything else.
    QWidget *backdrop = nullptr;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (backdrop) {
            backdrop->setGeometry(rect());
            backdrop->lower();
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kBodyBorder, 1));
        p.setBrush(kBodyFill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

QLabel *plainLabel(QWidget *parent, double size, int weight)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QVTextStyle s = QuorvinTheme::of().bodyMedium();
    s.fontSize = size;
    s.fontWeight = weight;
    s.applyTo(label);
    return label;
}
} // namespace

DowloadingDialogWidget::DowloadingDialogWidget(QWidget *parent) : QWidget(parent)
{
    m_model = createModel<DowloadingDialogModel>(this);
    m_animationsMap.insert(QStringLiteral("containerOnPageLoadAnimation"),
                           AnimationInfo([] {
                               return QList<AnimationEffect>{
                                   AnimationEffect::fade(0, 2000, QEasingCurve::InOutQuad, 0, 1)};
                           }, /*loop=*/true, /*reverse=*/true));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);

    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette dp = divider->palette();
    dp.setColor(QPalette::Window, kDivider);
    divider->setPalette(dp);
    column->addWidget(divider);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(new QVIconWidget(QVIcon::material(0xf090, 32, Qt::white), this), 0,
                      Qt::AlignVCenter); // download
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_version = plainLabel(this, 14, 600);
    m_size = plainLabel(this, 12, 400);
    texts->addStretch(1);
    texts->addWidget(m_version);
    texts->addWidget(m_size);
    texts->addStretch(1);
    header->addLayout(texts, 1);
    m_closeBox = new QWidget(this);
    m_closeBox->setFixedSize(56, 56);
    header->addWidget(m_closeBox, 0, Qt::AlignTop);
    column->addLayout(header);

    embedCloseButton(m_model->closeButtonWidgetModel, this, m_closeBox, [this] { closePanel(); },
                     [this] { refresh(); });

    auto *bodyRow = new QHBoxLayout;
    bodyRow->setContentsMargins(16, 16, 16, 0);
    auto *body = new PanelBody(this);
    m_body = body;
    bodyRow->addWidget(m_body);
    column->addLayout(bodyRow, 1);

    // Behind the view: the pulsing rainbow frame, kept at the body's size.
    m_rainbow = new RainbowAnimatedWidget(
        kUnbounded, kUnbounded, [] { return new PanelFrame(nullptr); }, true, m_body);
    body->backdrop = m_rainbow;
    animateOnPageLoad(m_rainbow, m_animationsMap.value(QStringLiteral("containerOnPageLoadAnimation")));

    QPointer<DowloadingDialogWidget> self(this);
    m_downloadView = new DownloadingFilesWidget(
        kUnbounded, kUnbounded,
        [self](bool success) {
            if (self)
                self->onDownloadFinished(success);
        },
        kAccent, QColor::fromRgba(0xFF8D8D8D), QString(), QString(), QString(), m_body);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(m_downloadView);
    m_downloadView->raise();

    connect(QVAppState::instance(), &QVAppState::changed, this, &DowloadingDialogWidget::refresh);
    QVLanguageController::follow(this, [this] { refresh(); });
    refresh();
}

DowloadingDialogWidget::~DowloadingDialogWidget()
{
    m_model->maybeDispose();
}

void DowloadingDialogWidget::refresh()
{
    const QVAppState *app = QVAppState::instance();
    m_version->setText(app->downloadingVersion.version());
    m_size->setText(formatBytes(app->downloadingSyncState.totalCapacity()));

    const QVLocalizations loc = QVLocalizations::of(this);
    const QString pauseText = loc.getVariableText({QStringLiteral("Pause"), QStringLiteral("Пауза"),
                                                   QStringLiteral("Pausa"), QStringLiteral("Pause"),
                                                   QStringLiteral("暂停"), QStringLiteral("Pausar")});
    // A button that retries never says "pause" (Chinese) or "review" (Spanish).
    const QString retryText = loc.getVariableText({QStringLiteral("Retry"), QStringLiteral("Возобновить"),
                                                   QStringLiteral("Reintentar"), QStringLiteral("Wiederholen"),
                                                   QStringLiteral("重试"), QStringLiteral("Retomar")});
    const QString pausedMessage = loc.getVariableText(
        {QStringLiteral("Not all files have been downloaded.. Please, retry."),
         QStringLiteral("Не все файлы были загружены. Пожалуйста, повторите попытку."),
         QStringLiteral("No se han descargado todos los archivos. Por favor, vuelva a intentarlo."),
         QStringLiteral("Es wurden nicht alle Dateien heruntergeladen. Bitte versuchen Sie es erneut."),
         QStringLiteral("不是所有文件都已下载。请重试。"),
         QStringLiteral("Nem todos os arquivos foram baixados. Por favor, tente novamente.")});

    m_downloadView->setTexts(pauseText, retryText, pausedMessage);
}

void DowloadingDialogWidget::closePanel()
{
    QVAppState *app = QVAppState::instance();
    app->downloadingVersion = VersionStruct();
    app->downloadingSyncState = VersionSyncStateStruct();
    // Only the rail is rebuilt; the running download goes on without a view.
    m_model->updatePage();
}

void DowloadingDialogWidget::onDownloadFinished(bool success)
{
    if (!success)
        return; // the view shows the paused message with Retry
    QVAppState *app = QVAppState::instance();
    m_model->finishedVersion = getVersionCopy(app->downloadingVersion);
    const VersionStruct finished = *m_model->finishedVersion;
    app->downloadingVersion = VersionStruct();
    app->downloadingSyncState = VersionSyncStateStruct();

    // The rail's rebuild removes this panel; the dialog is opened from the
    // application object afterwards, never from the panel being destroyed.
    QPointer<QWidget> window(this->window());
    m_model->updatePage();
    QMetaObject::invokeMethod(
        qApp, [finished, window] { showVersionSyncDialog(finished, window); }, Qt::QueuedConnection);
}

void DowloadingDialogWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QuorvinTheme::of(this).clay);
}

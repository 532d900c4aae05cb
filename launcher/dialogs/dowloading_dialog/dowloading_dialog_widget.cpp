/*
 * Builds the download panel: a one-pixel divider, then a header with an icon, the version and
 * total size labels and a fixed box that holds the embedded close button, then the pulsing rainbow
 * frame holding the download view. refresh sets the texts at construction, on every app state
 * change and on each language change. Closing and finishing both clear the downloading version and
 * sync state in QVAppState and ask the model to rebuild the page. Finishing also keeps a copy of
 * the version and later opens the sync dialog on it from the application object.
 */
#include "launcher/dialogs/dowloading_dialog/dowloading_dialog_widget.h"

#include "launcher/actions/pending_download.h"
#include "launcher/actions/version_folders.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/widgets/downloading_files_widget.h"
#include "launcher/dialogs/dowloading_dialog/dowloading_dialog_model.h"
#include "launcher/dialogs/dowloading_dialog/pulsing_rainbow_frame.h"
#include "launcher/dialogs/version_sync_dialog/show_version_sync_dialog.h"
#include "launcher/quorvin/custom_functions.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/qv_icon.h"
#include "launcher/widgets/close_button_widget/close_button_widget_widget.h"
#include "qv_theme/plain_label.h"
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
// These colours are read once from the default theme; the panel's own theme applies only where
// QuorvinTheme::of(this) appears.
const QColor kDivider = QuorvinTheme::of().alternate;
const QColor kBodyFill = QuorvinTheme::of().secondaryBackground;
const QColor kBodyBorder = QuorvinTheme::of().simon;
const QColor kAccent = QuorvinTheme::of().primary;
// Passed as both size limits of the download view.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

} // namespace

DowloadingDialogWidget::DowloadingDialogWidget(QWidget *parent) : QWidget(parent)
{
    m_model = createModel<DowloadingDialogModel>(this);
    // One fade from 0 to 1 over 2000 ms, looping and reversing; the rainbow frame reads these
    // effects and flags to pulse in and out.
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
    header->addWidget(new QVIconWidget(QVIcon::material(0xf090, 32, QuorvinTheme::of().info), this), 0,
                      Qt::AlignVCenter); // download
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_version = makePlainLabel(this, 14, 600, QuorvinTheme::of().primaryText);
    m_size = makePlainLabel(this, 12, 400, QuorvinTheme::of().primaryText);
    texts->addStretch(1);
    texts->addWidget(m_version);
    texts->addWidget(m_size);
    texts->addStretch(1);
    header->addLayout(texts, 1);
    // A fixed 56 by 56 slot, aligned to the top, that embedCloseButton fills.
    m_closeBox = new QWidget(this);
    m_closeBox->setFixedSize(56, 56);
    header->addWidget(m_closeBox, 0, Qt::AlignTop);
    column->addLayout(header);

    // The close button's model lives in this panel's model; its press runs closePanel and its
    // refresh hook runs refresh.
    embedCloseButton(m_model->closeButtonWidgetModel, this, m_closeBox, [this] { closePanel(); },
                     [this] { refresh(); });

    auto *bodyRow = new QHBoxLayout;
    bodyRow->setContentsMargins(16, 16, 16, 0);
    // The body paints its box and, behind the view, the pulsing rainbow frame.
    m_rainbow = new PulsingRainbowFrame(m_animationsMap.value(QStringLiteral("containerOnPageLoadAnimation")),
                                        {kBodyFill, kBodyBorder, QuorvinTheme::of(this).clay}, this);
    m_body = m_rainbow;
    bodyRow->addWidget(m_body);
    column->addLayout(bodyRow, 1);

    // The view's completion callback can arrive after this panel is gone; the guarded pointer
    // turns that into a no-op.
    QPointer<DowloadingDialogWidget> self(this);
    m_downloadView = new DownloadingFilesWidget(
        {pendingDownload, currentFolderRule}, kUnbounded, kUnbounded,
        [self](bool success) {
            if (self)
                self->onDownloadFinished(success);
        },
        kAccent, QuorvinTheme::of().george, QString(), QString(), QString(), m_body);
    // The view is created as a child of the body, then put into a layout on the body so that it
    // fills the frame.
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addWidget(m_downloadView);
    // Progress is shown on the frame's ticks: one paint and one write to the
    // display for both.
    m_downloadView->setProgressPaced(true);
    connect(m_rainbow, &PulsingRainbowFrame::ticked, m_downloadView, &DownloadingFilesWidget::showHeldProgress);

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
    const QString pauseText = loc.getVariableText({{"en", QStringLiteral("Pause")},
                                                   {"ru", QStringLiteral("Пауза")},
                                                   {"es", QStringLiteral("Pausa")},
                                                   {"de", QStringLiteral("Pause")},
                                                   {"zh_Hans", QStringLiteral("暂停")},
                                                   {"pt", QStringLiteral("Pausar")}});
    // A button that retries never says "pause" (Chinese) or "review" (Spanish).
    const QString retryText = loc.getVariableText({{"en", QStringLiteral("Retry")},
                                                   {"ru", QStringLiteral("Возобновить")},
                                                   {"es", QStringLiteral("Reintentar")},
                                                   {"de", QStringLiteral("Wiederholen")},
                                                   {"zh_Hans", QStringLiteral("重试")},
                                                   {"pt", QStringLiteral("Retomar")}});
    const QString pausedMessage = loc.getVariableText(
        {{"en", QStringLiteral("Not all files have been downloaded.. Please, retry.")},
         {"ru", QStringLiteral("Не все файлы были загружены. Пожалуйста, повторите попытку.")},
         {"es", QStringLiteral("No se han descargado todos los archivos. Por favor, vuelva a intentarlo.")},
         {"de", QStringLiteral("Es wurden nicht alle Dateien heruntergeladen. Bitte versuchen Sie es erneut.")},
         {"zh_Hans", QStringLiteral("不是所有文件都已下载。请重试。")},
         {"pt", QStringLiteral("Nem todos os arquivos foram baixados. Por favor, tente novamente.")}});

    // The three texts go to the view together on every refresh, so a language switch updates its
    // buttons as well as the labels.
    m_downloadView->setTexts(pauseText, retryText, pausedMessage);
}

void DowloadingDialogWidget::closePanel()
{
    QVAppState *app = QVAppState::instance();
    // Both fields are reset to default-constructed values before the page is rebuilt.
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
    // The version is copied into the model before the app state is cleared, since the clear would
    // otherwise lose it.
    m_model->finishedVersion = getVersionCopy(app->downloadingVersion);
    // A local copy, so the queued call captures the version by value rather than reaching back
    // into the model.
    const VersionStruct finished = *m_model->finishedVersion;
    app->downloadingVersion = VersionStruct();
    app->downloadingSyncState = VersionSyncStateStruct();

    // The rail's rebuild removes this panel; the dialog is opened from the
    // application object afterwards, never from the panel being destroyed.
    QPointer<QWidget> window(this->window());
    m_model->updatePage();
    // The lambda captures only values, never this, because it runs after this panel has been
    // removed.
    QMetaObject::invokeMethod(
        qApp, [finished, window] { showVersionSyncDialogWhenNoneOpen(finished, window); }, Qt::QueuedConnection);
}

void DowloadingDialogWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The whole panel is filled with the theme's clay, behind the header and the frame.
    p.fillRect(rect(), QuorvinTheme::of(this).clay);
}

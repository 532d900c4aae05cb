/*
 * Shows one version's sync state and lets the operator check it, adopt it or hand it over for
 * download. On opening, checkOnOpening takes a sync state already held for the version and the
 * device's zone, or starts a check through syncFiles. The check's callbacks write progress and
 * result into the shared model, numbered so that only the latest check counts.
 * applyVersionCheckResult passes a complete verdict on to the release list and to the current
 * version. refresh derives every label, icon and button from the model and the app state, and
 * reruns on model changes, app state changes and language changes.
 */
#include "launcher/dialogs/version_sync_dialog/get_updates_dialog_widget.h"

#include "launcher/actions/data_action_support.h"
#include "launcher/actions/sync_version.h"
#include "launcher/app_state.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/dialogs/version_sync_dialog/get_updates_dialog_model.h"
#include "launcher/quorvin/custom_functions.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/quorvin/qv_icon.h"
#include "launcher/quorvin/rounded_box.h"
#include "launcher/widgets/close_button_widget/close_button_widget_widget.h"
#include "qv_commons/loading_indicator.h"
#include "qv_commons/quorvin_util.h"
#include "qv_theme/plain_label.h"
#include "qv_theme/quorvin_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

namespace {
// Colours and the picture path, read once when the file's statics are initialised.
const QColor kBoxColor = QuorvinTheme::of().eerieBlack;
const QColor kAccent = QuorvinTheme::of().primary;
const QColor kGrey = QuorvinTheme::of().secondaryText;
const QColor kWaitGrey = QuorvinTheme::of().george;
const QString kPicture = QStringLiteral(":/assets/images/dropbox.svg");

// The version's picture, corners rounded.
class VersionPicture : public QWidget
{
public:
    explicit VersionPicture(QWidget *parent) : QWidget(parent) { setFixedSize(48, 48); }

protected:
    // Clips to an 8 px rounded rectangle, then renders the SVG scaled into the whole 48 x 48
    // widget.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(clip);
        QSvgRenderer(kPicture).render(&p, QRectF(rect()));
    }
};

// Both action buttons share these options; their texts come from refresh.
QVButtonOptions actionButtonOptions()
{
    return fullWidthDisplayButton(44, kAccent);
}

// The word on the download button, picked by the current language from the table here.
QString downloadWord(const QVLocalizations &loc)
{
    return loc.getVariableText({{"en", QStringLiteral("Download")},
                                {"ru", QStringLiteral("Скачать")},
                                {"es", QStringLiteral("Descargar")},
                                {"de", QStringLiteral("Herunterladen")},
                                {"zh_Hans", QStringLiteral("下载")},
                                {"pt", QStringLiteral("Baixar")}});
}
} // namespace

// A stopped or failed check leaves the stored verdict untouched. Otherwise the release takes the
// check's synchronised answer. When the checked version is the current one, its struct is set too,
// followed by an app update with no change of its own.
void applyVersionCheckResult(const VersionStruct &version, const SyncFilesResult &result)
{
    if (result.stopped || !result.error.isEmpty())
        return;
    const bool synchronised = result.state.isSynchronized();
    updateRelease(version.version(), synchronised);
    QVAppState *app = QVAppState::instance();
    if (app->currentGameVersion().version() == version.version()) {
        app->updateCurrentGameVersionStruct([synchronised](VersionStruct &v) { v.setIsSynchronized(synchronised); });
        app->update([] {});
    }
}

GetUpdatesDialogWidget::GetUpdatesDialogWidget(VersionStruct version, QWidget *parent)
    : QWidget(parent), m_version(std::move(version))
{
    setObjectName(QStringLiteral("GetUpdatesDialog"));
    m_model = createModel<GetUpdatesDialogModel>(this);
    // Two separate shimmer animations, one per action button.
    m_animationsMap.insert(QStringLiteral("buttonOnPageLoadAnimation1"), buttonShimmerAnimation());
    m_animationsMap.insert(QStringLiteral("buttonOnPageLoadAnimation2"), buttonShimmerAnimation());
    const auto theme = QuorvinTheme::of(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 16);
    column->setSpacing(0);

    // Header: picture, version and date; the close button in the corner.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 0, 0);
    header->setSpacing(12);
    header->addWidget(new VersionPicture(this), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_versionLabel = makePlainLabel(this, QuorvinTheme::of(this).titleSmall());
    m_dateLabel = makePlainLabel(this, 12, 400, kGrey);
    titles->addStretch(1);
    titles->addWidget(m_versionLabel);
    titles->addWidget(m_dateLabel);
    titles->addStretch(1);
    header->addLayout(titles, 1);
    // A fixed 56 x 56 box at the header's top right; embedCloseButton below puts the close button
    // in it.
    m_closeBox = new QWidget(this);
    m_closeBox->setFixedSize(56, 56);
    header->addWidget(m_closeBox, 0, Qt::AlignTop);
    column->addLayout(header);
    // Pressing close goes through closeByButton; the second callback refreshes this widget.
    embedCloseButton(m_model->closeButtonWidgetModel, this, m_closeBox, [this] { closeByButton(); },
                     [this] { refresh(); });
    // Pushes the status box and the action line below the header's spare space.
    column->addStretch(1);

    // Status box with the corner control at its right end.
    auto *boxRow = new QHBoxLayout;
    boxRow->setContentsMargins(16, 0, 16, 0);
    // The status box: dark, rounded, with a thin grey border.
    auto *box = new QVRoundedBox({QuorvinTheme::of().clay, QVCornerRadii::all(12), QuorvinTheme::of().simon}, this);
    // A fixed height of 80, so the status box keeps its height whichever lines, icons or spinner
    // it shows.
    box->setFixedHeight(80);
    boxRow->addWidget(box);
    column->addLayout(boxRow);
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(16, 6, 8, 6);
    boxLayout->setSpacing(8);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    m_statusLabel = makePlainLabel(box, theme.bodyMedium());
    m_detailLabel = makePlainLabel(box, theme.bodyMedium());
    // The failure hint, wrapped, in the theme's error colour; refresh shows it only when no state
    // is held and the last check failed.
    m_errorLabel = makePlainLabel(box, 12, 400, theme.error);
    m_errorLabel->setWordWrap(true);
    lines->addStretch(1);
    lines->addWidget(m_statusLabel);
    lines->addWidget(m_detailLabel);
    lines->addWidget(m_errorLabel);
    lines->addStretch(1);
    boxLayout->addLayout(lines, 1);
    // Shown by refresh only when the version is synchronised and no check runs.
    m_checkIcon = new QVIconWidget(QVIcon::material(0xe86c, 32, kAccent), box); // check_circle
    boxLayout->addWidget(m_checkIcon, 0, Qt::AlignVCenter);

    QuorvinIconButton::Params rerun;
    rerun.icon = QVIcon::material(0xe863, 24, QuorvinTheme::of().info); // autorenew
    rerun.buttonSize = 40;
    rerun.borderRadius = 8;
    QPointer<GetUpdatesDialogWidget> self(this);
    rerun.onPressed = QVAsyncCallback(std::function<void()>([self] {
        if (self)
            self->rerunCheck();
    }));
    // The re-run icon and the spinner box share the box's right end; refresh shows exactly one of
    // them.
    m_rerunButton = new QuorvinIconButton(std::move(rerun), box);
    boxLayout->addWidget(m_rerunButton, 0, Qt::AlignVCenter);

    // While a check runs: a spinner with a small cancel icon on top of it.
    m_spinnerBox = new QWidget(box);
    m_spinnerBox->setFixedSize(40, 40);
    auto *spinner = new LoadingIndicator(24, QuorvinTheme::of().info, 3, m_spinnerBox);
    // Spinner 24 x 24 at (8, 8) and cancel button 33 x 33 at (3, 3): both centres sit at about
    // (20, 20) of the 40 x 40 box, so the cancel icon lies over the spinner's middle.
    spinner->setGeometry(8, 8, 24, 24);
    QuorvinIconButton::Params cancel;
    cancel.icon = QVIcon::material(0xe5cd, 16, QuorvinTheme::of().info); // close
    cancel.buttonSize = 33;
    cancel.borderRadius = 16;
    cancel.onPressed = QVAsyncCallback(std::function<void()>([self] {
        if (self)
            self->cancelCheck();
    }));
    m_cancelButton = new QuorvinIconButton(std::move(cancel), m_spinnerBox);
    m_cancelButton->setGeometry(3, 3, 33, 33);
    boxLayout->addWidget(m_spinnerBox, 0, Qt::AlignVCenter);

    column->addSpacing(24);

    // Action line: a text or one of the two buttons.
    auto *actionRow = new QHBoxLayout;
    actionRow->setContentsMargins(16, 0, 16, 0);
    m_actionText = makePlainLabel(this, 14, 600, QuorvinTheme::of().info);
    m_actionText->setAlignment(Qt::AlignCenter);
    // A fixed height of 44, so the line keeps its height when the text and a button trade places.
    m_actionText->setFixedHeight(44);
    actionRow->addWidget(m_actionText);
    m_useButton = new QVButtonWidget(QString(), actionButtonOptions(),
                                     QVAsyncCallback(std::function<void()>([self] {
                                         if (self)
                                             self->useThisVersion();
                                     })),
                                     std::nullopt, /*showLoadingIndicator=*/false, this);
    m_downloadButton = new QVButtonWidget(QString(), actionButtonOptions(),
                                          QVAsyncCallback(std::function<void()>([self] {
                                              if (self)
                                                  self->download();
                                          })),
                                          std::nullopt, false, this);
    // The text and both buttons share one row; refresh shows either one button or the text.
    actionRow->addWidget(animateOnPageLoad(m_useButton, m_animationsMap.value(QStringLiteral("buttonOnPageLoadAnimation1"))));
    actionRow->addWidget(
        animateOnPageLoad(m_downloadButton, m_animationsMap.value(QStringLiteral("buttonOnPageLoadAnimation2"))));
    column->addLayout(actionRow);

    // isCurrent reads the app's current version, so an app state change can move the action line
    // between the current-version text and the Use button.
    connect(QVAppState::instance(), &QVAppState::changed, this, &GetUpdatesDialogWidget::refresh);
    QVLanguageController::follow(this, [this] { refresh(); });
    refresh();
    // Deferred through the event loop, so the held state or the first check arrives after the
    // constructor has returned and the first refresh has set the labels.
    QTimer::singleShot(0, this, &GetUpdatesDialogWidget::checkOnOpening);
}

GetUpdatesDialogWidget::~GetUpdatesDialogWidget()
{
    m_model->maybeDispose();
}

bool GetUpdatesDialogWidget::isCurrent() const
{
    return m_version.version() == QVAppState::instance()->currentGameVersion().version();
}

bool GetUpdatesDialogWidget::isSynchronized() const
{
    // False while no sync state is held, as before the first result or after a failed check.
    return m_model->syncState && m_model->syncState->isSynchronized();
}

// Counts the files of the held state still to download: with 5 listed and 2 already downloaded it
// gives 3, which the Download button shows. It gives 0 when no state is held.
int GetUpdatesDialogWidget::missingCount() const
{
    if (!m_model->syncState)
        return 0;
    int count = 0;
    for (const FileManifestStruct &file : m_model->syncState->filesToDownload())
        if (!file.isDownloaded())
            ++count;
    return count;
}

// Takes the first held sync state with the same system name and the device's game zone code, and
// runs no check. Only when none matches does an automatic, non-manual check start.
void GetUpdatesDialogWidget::checkOnOpening()
{
    const QVAppState *app = QVAppState::instance();
    const QString zone = app->device().gameZoneCode();
    for (const VersionSyncStateStruct &held : app->downloadedVersions) {
        if (held.systemName() == m_version.systemName() && held.gameZoneCode() == zone) {
            m_model->syncState = held;
            refresh();
            return;
        }
    }
    runCheck(false);
}

// The re-run icon's action: a manual check, whose result is recorded apart from the first one's.
void GetUpdatesDialogWidget::rerunCheck()
{
    runCheck(true);
}

// Each check takes the next run number. With a first check as run 1 and a re-run as run 2, any
// late progress or result of run 1 is dropped.
void GetUpdatesDialogWidget::runCheck(bool manual)
{
    // The callbacks hold the model itself and a guarded pointer to the widget. They can store
    // results after the dialog is gone, and refresh only while it lives.
    const std::shared_ptr<GetUpdatesDialogModel> model = m_model;
    const quint64 run = ++model->latestRun;
    model->latestRunCancelled = false;
    // Progress of 0 switches the box to the checking face at once. A re-run keeps the previous
    // sync state until its result arrives, so the action buttons stay while it checks.
    model->progress = 0.0;
    refresh();

    const VersionStruct version = m_version;
    QPointer<GetUpdatesDialogWidget> self(this);
    // The check belongs to the actions' context, not to the dialog: its
    // verdict reaches the app state even when the dialog has closed.
    syncFiles(
        version.systemName(), {version.generalManifestUrl(), version.zoneManifestUrl()},
        data_actions::actionContext(),
        [model, run, self](double value) {
            // Progress of an older or cancelled check is dropped, so after a cancel the spinner
            // does not come back.
            if (run != model->latestRun || model->latestRunCancelled)
                return;
            model->progress = value;
            if (self)
                self->refresh();
        },
        [model, run, self, version, manual](const SyncFilesResult &result) {
            if (run != model->latestRun)
                return; // a newer check of this dialog counts
            (manual ? model->manualRunResult : model->firstRunResult) = result.state;
            // The cancelled flag is not consulted here: the latest check's result lands even after
            // a cancel, and its stopped or error state decides below.
            model->progress.reset();
            if (result.stopped || !result.error.isEmpty()) {
                // A partial or failed check is no verdict: nothing to adopt or download.
                model->syncState.reset();
                model->failure = result.failure;
            } else {
                model->syncState = result.state;
                model->failure = SyncFailure::None;
            }
            // Runs whether or not the widget still lives; applyVersionCheckResult itself ignores
            // stopped or failed checks.
            applyVersionCheckResult(version, result);
            if (self)
                self->refresh();
        },
        // The re-run icon is the operator asking for a check: the marker does not answer it.
        manual);
}

// Calls stopSyncRuns, then marks the latest check cancelled so its further progress is ignored.
// Clearing progress brings the re-run icon back at once.
void GetUpdatesDialogWidget::cancelCheck()
{
    stopSyncRuns();
    m_model->latestRunCancelled = true;
    m_model->progress.reset();
    refresh();
}

// Only a synchronised version can be adopted. The confirmation returns the operator's answer,
// which is stored in the model. The model, the version and a guarded pointer are taken before
// asking, so after the answer only the guarded close touches the widget.
void GetUpdatesDialogWidget::useThisVersion()
{
    if (!isSynchronized())
        return;
    const QVLocalizations loc = QVLocalizations::of(this);
    const QString title = loc.getVariableText({{"en", QStringLiteral("Select version")},
                                               {"ru", QStringLiteral("Выбрать версию")},
                                               {"es", QStringLiteral("Seleccionar versión")},
                                               {"de", QStringLiteral("Version auswählen")},
                                               {"zh_Hans", QStringLiteral("选择版本")},
                                               {"pt", QStringLiteral("Selecionar versão")}});
    const QString question = loc.getVariableText(
        {{"en", QStringLiteral("Do you really want to use this game's version?")},
         {"ru", QStringLiteral("Вы действительно хотите использовать эту версию игр?")},
         {"es", QStringLiteral("¿Realmente quieres usar esta versión del juego?")},
         {"de", QStringLiteral("Möchten Sie diese Version der Spiele wirklich verwenden?")},
         {"zh_Hans", QStringLiteral("您确定要使用此游戏版本吗？")},
         {"pt", QStringLiteral("Você realmente deseja usar esta versão do jogo?")}});
    const std::shared_ptr<GetUpdatesDialogModel> model = m_model;
    const VersionStruct version = m_version;
    QPointer<GetUpdatesDialogWidget> self(this);
    const bool answer = showOkCancelDialogue(title, question);
    model->useVersionAnswer = answer;
    if (!answer)
        return;
    // The version is adopted as the check found it, in the list and as stored.
    VersionStruct adopted = version;
    // Marked synchronised both in the release list and in the struct set as the current version.
    adopted.setIsSynchronized(true);
    updateRelease(adopted.version(), true);
    QVAppState *app = QVAppState::instance();
    app->update([app, &adopted] { app->setCurrentGameVersion(adopted); });
    if (self)
        DialogHost::closeDialogOf(self);
}

void GetUpdatesDialogWidget::download()
{
    // Ignored while a handover is pending, when no state is held, or when the version is already
    // synchronised.
    if (m_handingOver || !m_model->syncState || isSynchronized())
        return;
    // Set here and never cleared, so a second press cannot start another handover.
    m_handingOver = true;
    QVAppState *app = QVAppState::instance();
    app->update([app] {
        app->downloadingVersion = VersionStruct();
        app->downloadingSyncState = VersionSyncStateStruct();
    });
    // The rail drops the panel of an earlier download before it builds the new one.
    const VersionStruct version = m_version;
    const VersionSyncStateStruct state = *m_model->syncState;
    QPointer<GetUpdatesDialogWidget> self(this);
    // The timer belongs to the actions' context, not to the dialog, so the handover finishes even
    // if the dialog is destroyed within those 100 ms. The captured copies never read the widget;
    // only the close is guarded.
    QTimer::singleShot(100, data_actions::actionContext(), [app, version, state, self] {
        app->update([app, &version, &state] {
            app->downloadingVersion = version;
            app->downloadingSyncState = state;
        });
        if (self)
            DialogHost::closeDialogOf(self);
    });
}

// Calls stopSyncRuns, then asks the host to close this dialog.
void GetUpdatesDialogWidget::closeByButton()
{
    stopSyncRuns();
    DialogHost::closeDialogOf(this);
}

void GetUpdatesDialogWidget::refresh()
{
    const QVLocalizations loc = QVLocalizations::of(this);
    const auto &model = *m_model;

    // An empty version string shows as 0; the release date is formatted as day, month and year in
    // the current language.
    m_versionLabel->setText(m_version.version().isEmpty() ? QStringLiteral("0") : m_version.version());
    m_dateLabel->setText(dateTimeFormat(QStringLiteral("dd.MM.yyyy"), getDateTime(m_version.releaseDate()),
                                        loc.languageCode()));

    // A check runs exactly while progress holds a value: runCheck sets it to 0, and a result or a
    // cancel clears it.
    const bool checking = model.progress.has_value();
    const bool synchronised = isSynchronized();
    m_rerunButton->setVisible(!checking);
    m_spinnerBox->setVisible(checking);
    m_checkIcon->setVisible(!checking && synchronised);
    // Hidden by default; only the no-state branch below shows it.
    m_errorLabel->setVisible(false);

    // Sets text, colour and weight together, and hides the label when its text is empty, as the
    // detail line is in the no-state case.
    auto setLine = [](QLabel *label, const QString &text, const QColor &color, int weight) {
        label->setText(text);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color);
        label->setPalette(pal);
        QFont f = label->font();
        f.setWeight(QFont::Weight(weight));
        label->setFont(f);
        label->setVisible(!text.isEmpty());
    };

    // Three faces, tested in order. A running check wins over a held state, so a re-run shows its
    // progress rather than the old counts.
    if (checking) {
        setLine(m_statusLabel, loc.getText(QStringLiteral("v2kiay0y")), QuorvinTheme::of().info, 400);
        // The progress fraction in parentheses, formatted with the pattern #% in the current
        // language.
        setLine(m_detailLabel,
                QStringLiteral("(") + formatNumber(*model.progress, QStringLiteral("#%"), loc.languageCode())
                    + QStringLiteral(")"),
                QuorvinTheme::of().info, 400);
        m_statusLabel->setAlignment(Qt::AlignCenter);
        m_detailLabel->setAlignment(Qt::AlignCenter);
    } else if (model.syncState) {
        // File count and total size of the held state, in weight 600, left aligned.
        setLine(m_statusLabel,
                loc.getText(QStringLiteral("1q88sjec")) + QLatin1Char(' ') + QString::number(model.syncState->filesCount()),
                QuorvinTheme::of().info, 600);
        setLine(m_detailLabel,
                loc.getText(QStringLiteral("lzaw0k3i")) + QLatin1Char(' ') + formatBytes(model.syncState->totalCapacity()),
                QuorvinTheme::of().info, 600);
        m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_detailLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        setLine(m_statusLabel, loc.getText(QStringLiteral("63392tfs")), kGrey, 400);
        setLine(m_detailLabel, QString(), kGrey, 400);
        m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The details went to the day log; the operator reads what to do.
        if (model.failure != SyncFailure::None) {
            // A folder failure gets its own hint; every other failure shares one.
            m_errorLabel->setText(loc.getText(model.failure == SyncFailure::Folder ? QStringLiteral("k4vq8d2n")
                                                                                  : QStringLiteral("m7ze3w5p")));
            m_errorLabel->setVisible(true);
        }
    }

    // The action line.
    QString text;
    QColor textColor = QuorvinTheme::of().info;
    bool showUse = false;
    bool showDownload = false;
    // With a state: synchronised and current gives a text, synchronised but not current the Use
    // button, and not synchronised the Download button. Without a state, a running check gives a
    // grey waiting text and anything else an accent-coloured text.
    if (model.syncState) {
        if (synchronised && isCurrent())
            text = loc.getText(QStringLiteral("3otwxpdd"));
        else if (synchronised)
            showUse = true;
        else
            showDownload = true;
    } else if (checking) {
        text = loc.getText(QStringLiteral("2agukgiz"));
        textColor = kWaitGrey;
    } else {
        text = loc.getText(QStringLiteral("e1mnvi73"));
        textColor = kAccent;
    }
    m_useButton->setText(loc.getText(QStringLiteral("ax9nejze")));
    // The label carries the count of missing files: with 3 missing it reads the download word, a
    // space and 3.
    m_downloadButton->setText(downloadWord(loc) + QLatin1Char(' ') + QString::number(missingCount()));
    m_useButton->setVisible(showUse);
    m_downloadButton->setVisible(showDownload);
    // The text shows exactly when neither button does.
    m_actionText->setVisible(!showUse && !showDownload);
    m_actionText->setText(text);
    QPalette pal = m_actionText->palette();
    pal.setColor(QPalette::WindowText, textColor);
    m_actionText->setPalette(pal);
}

// Paints the dialog as a dark rounded rectangle with a 16 px radius.
void GetUpdatesDialogWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(box, kBoxColor);
}

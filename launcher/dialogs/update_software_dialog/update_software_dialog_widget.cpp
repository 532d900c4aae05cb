/*
 * Builds the update dialog's column (log button, close box, headset picture, title, instruction,
 * output line, spinner and Update button) and keeps it in step with the program-wide install
 * script run. startUpdate starts a run and records its id in m_followedRun. followRun is connected
 * to the run's changed signal and copies that run's state into the model when the id matches.
 * refresh then derives every label's text and visibility from the model. A dialog opened during a
 * run joins it in the constructor, so it shows the same state as the dialog that started it.
 */
#include "launcher/dialogs/update_software_dialog/update_software_dialog_widget.h"

#include "launcher/custom_code/actions/install_script_run.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/dialogs/update_software_dialog/update_software_dialog_model.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/widgets/close_button_widget/close_button_widget_widget.h"
#include "launcher/widgets/rounded_image/rounded_image_widget.h"
#include "qv_commons/loading_indicator.h"
#include "qv_theme/plain_label.h"
#include "qv_theme/quorvin_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// Read once when the file's statics are initialised, not per widget like the constructor's theme
// of this.
const QColor kBackground = QuorvinTheme::of().eerieBlack;
const QColor kRed = QuorvinTheme::of().primary;

// Word-wrapped, centred label of size 14 and weight 400, used for the instruction, the output line
// and the running text.
QLabel *plainLabel(QColor color, QWidget *parent)
{
    QLabel *label = makePlainLabel(parent, 14, 400, color); // script output is outside text
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

UpdateSoftwareDialogWidget::UpdateSoftwareDialogWidget(const QString &scriptPath, QWidget *parent)
    : QWidget(parent), m_scriptPath(scriptPath)
{
    m_model = createModel<UpdateSoftwareDialogModel>(this);
    setObjectName(QStringLiteral("UpdateSoftwareDialog"));
    setAttribute(Qt::WA_TranslucentBackground);
    const auto theme = QuorvinTheme::of(this);
    const QColor shimmerBand = QuorvinTheme::of().shimmer;
    // The picture's shimmer runs once; the button's below is the same effect with loop set, so it
    // repeats.
    m_animations.insert(QStringLiteral("imageOnPageLoadAnimation"),
                        AnimationInfo([shimmerBand] {
                            return QList<AnimationEffect>{
                                AnimationEffect::shimmer(0, 5000, QEasingCurve::InOutQuad, shimmerBand, 0.524)};
                        }));
    m_animations.insert(QStringLiteral("buttonOnPageLoadAnimation"),
                        AnimationInfo(
                            [shimmerBand] {
                                return QList<AnimationEffect>{
                                    AnimationEffect::shimmer(0, 5000, QEasingCurve::InOutQuad, shimmerBand, 0.524)};
                            },
                            /*loop=*/true));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 0, 0);
    QuorvinIconButton::Params log;
    log.icon = QVIcon::material(0xe002, 24, theme.warning); // warning
    log.buttonSize = 40;
    log.borderRadius = 8;
    log.showLoadingIndicator = false;
    // The button callbacks may run after the widget is gone, so they hold a guarded pointer and do
    // nothing once it is null.
    QPointer<UpdateSoftwareDialogWidget> self(this);
    log.onPressed = QVAsyncCallback(std::function<void()>([self] {
        if (self)
            self->showLog();
    }));
    m_logButton = new QuorvinIconButton(std::move(log), this);
    m_logButton->setObjectName(QStringLiteral("updateLogButton"));
    header->addWidget(m_logButton, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_closeBox = new QWidget(this);
    m_closeBox->setFixedSize(56, 56);
    // The close button sits in the fixed 56 x 56 box at the header's right. Pressing it emits
    // closeRequested, which showUpdateSoftwareDialog connects to the host's close, and its second
    // callback refreshes this widget.
    embedCloseButton(m_model->closeButtonWidgetModel, this, m_closeBox, [this] { emit closeRequested(); },
                     [this] { refresh(); });
    header->addWidget(m_closeBox);
    column->addLayout(header);

    auto *picture = new RoundedImageWidget(QStringLiteral(":/assets/images/headset.png"), QSize(103, 71), 8, this);
    column->addWidget(animateOnPageLoad(picture, m_animations.value(QStringLiteral("imageOnPageLoadAnimation"))), 0,
                      Qt::AlignHCenter);
    column->addSpacing(24);

    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QVTextStyle titleStyle = theme.titleMedium();
    titleStyle.applyTo(m_title);
    column->addWidget(m_title);
    column->addSpacing(8);

    auto *panel = new QVBoxLayout;
    panel->setContentsMargins(16, 0, 16, 0);
    panel->setSpacing(8);
    panel->addStretch(1);
    m_instruction = plainLabel(theme.paul, this);
    panel->addWidget(m_instruction);
    m_output = plainLabel(theme.secondaryText, this);
    m_output->setObjectName(QStringLiteral("updateOutputLine"));
    // A long output is cut by the panel, never grows the dialog.
    m_output->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // Takes the panel's spare height, between the two stretches.
    panel->addWidget(m_output, 1);
    // The spinner and the running text share one box, so refresh shows or hides them together with
    // m.isRunning.
    m_runningBox = new QWidget(this);
    auto *running = new QVBoxLayout(m_runningBox);
    running->setContentsMargins(0, 0, 0, 0);
    running->setSpacing(4);
    m_spinner = new LoadingIndicator(33, kRed, 3, m_runningBox);
    running->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_runningText = plainLabel(QuorvinTheme::of().info, m_runningBox);
    running->addWidget(m_runningText);
    panel->addWidget(m_runningBox);
    panel->addStretch(1);
    column->addLayout(panel, 1);
    column->addSpacing(16);

    QVButtonOptions o;
    QVTextStyle label = theme.titleSmall();
    label.fontFamily = QuorvinTheme::kDisplayFont;
    label.color = QuorvinTheme::of().info;
    o.textStyle = label;
    o.height = 44;
    o.width = 375 - 32;
    o.color = kRed;
    o.borderRadius = QVCornerRadii::all(8);
    // Created with no text; refresh sets the label, so a language change relabels it as well.
    m_update = new QVButtonWidget(QString(), o, QVAsyncCallback(std::function<void()>([self] {
                                      if (self)
                                          self->startUpdate();
                                  })),
                                  std::nullopt, false, this);
    m_update->setObjectName(QStringLiteral("updateButton"));
    column->addWidget(animateOnPageLoad(m_update, m_animations.value(QStringLiteral("buttonOnPageLoadAnimation"))), 0,
                      Qt::AlignHCenter);

    // One install at a time: a dialog opened while a script runs, even one
    // started from a dialog already closed, shows that run.
    connect(InstallScriptRun::instance(), &InstallScriptRun::changed, this, &UpdateSoftwareDialogWidget::followRun);
    // Joining sets the followed id to the current run's and copies that run's state before the
    // first refresh.
    if (InstallScriptRun::instance()->isRunning()) {
        m_followedRun = InstallScriptRun::instance()->runId();
        followRun();
    }
    // Every language change reruns refresh, which sets all the texts.
    QVLanguageController::follow(this, [this] { refresh(); });
    refresh();
}

UpdateSoftwareDialogWidget::~UpdateSoftwareDialogWidget()
{
    // The model's dispose in turn disposes the close button's model.
    m_model->maybeDispose();
}

// Does nothing while a run is busy. It clears the previous output in the model and refreshes at
// once, so the running face appears before the script starts.
void UpdateSoftwareDialogWidget::startUpdate()
{
    InstallScriptRun *run = InstallScriptRun::instance();
    if (run->isRunning())
        return;
    m_model->isRunning = true;
    m_model->lastOutputLine.reset();
    m_model->outputLog.clear();
    refresh();
    // This is the id the coming run will get, since runId counts runs started: with runId 3 this
    // dialog follows 4, so every changed signal of that run matches. If start refuses, the dialog
    // follows the id as it stands instead.
    m_followedRun = run->runId() + 1;
    if (!run->start(m_scriptPath))
        m_followedRun = run->runId();
    followRun();
}

// Ignores every change while the dialog follows no run (0), and every change of a run other than
// the followed one. A later run started elsewhere therefore leaves the outcome shown here as it
// is. Otherwise it copies the running flag, last line, log, success and exit code, then refreshes.
void UpdateSoftwareDialogWidget::followRun()
{
    const InstallScriptRun *run = InstallScriptRun::instance();
    if (m_followedRun == 0 || m_followedRun != run->runId())
        return;
    m_model->isRunning = run->isRunning();
    const InstallScriptResult &result = run->result();
    m_model->lastOutputLine = result.lastOutputLine;
    m_model->outputLog = result.outputLog;
    m_model->isSucceeded = result.succeeded;
    m_model->exitCode = result.exitCode;
    refresh();
}

// Shows the whole log of the followed run in a platform OK alert.
void UpdateSoftwareDialogWidget::showLog()
{
    showOkPlatformAlert(QStringLiteral("Log output"), m_model->outputLog);
}

void UpdateSoftwareDialogWidget::refresh()
{
    const QVLocalizations loc = QVLocalizations::of(this);
    const UpdateSoftwareDialogModel &m = *m_model;
    // The Update button and the instruction show on the ready and the failed faces: not running,
    // and success not known to be true (none or false).
    const bool offersUpdate = !m.isRunning && m.isSucceeded != std::optional<bool>(true);
    // The log button appears only after a failed run that wrote output.
    m_logButton->setVisible(!m.outputLog.isEmpty() && !m.isRunning && m.isSucceeded == std::optional<bool>(false));
    m_title->setText(loc.getText(QStringLiteral("our5cczj")));
    m_instruction->setText(loc.getText(QStringLiteral("wdch211q")));
    m_instruction->setVisible(offersUpdate);
    // No line yet, none or empty, hides the output label rather than leaving an empty gap.
    const QString line = m.lastOutputLine.value_or(QString());
    m_output->setText(line);
    m_output->setVisible(!line.isEmpty());
    m_runningText->setText(loc.getText(QStringLiteral("eky1c7df")));
    m_runningBox->setVisible(m.isRunning);
    m_update->setText(loc.getText(QStringLiteral("acnso0ul")));
    m_update->setVisible(offersUpdate);
}

// With the translucent background attribute only this rounded rectangle is painted, so the corners
// outside the 16 px radius stay see-through.
void UpdateSoftwareDialogWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(path, kBackground);
}

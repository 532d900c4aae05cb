/*
 * Runs one external program behind a small box and mirrors its progress there. The constructor
 * builds the box and defers run to the event loop. run starts a parentless ProcessJob whose output
 * and finished handlers reach the dialog only through the live guard, which fails once the widget
 * is deleted or m_dismissed is set. refresh derives what is visible from the model: the spinner
 * while running, the OK button after, and the output line when it is non-empty. closeSelf is the
 * path this widget uses to close its host, and m_dismissed lets it act once.
 */
#include "launcher/dialogs/launch_dialog/launch_dialog_widget.h"

#include "launcher/custom_code/actions/file_logging.h"
#include "launcher/custom_code/actions/process_job.h"
#include "launcher/custom_code/actions/platform_alerts.h"
#include "launcher/dialogs/launch_dialog/launch_dialog_model.h"
#include "launcher/quorvin/dialog_host.h"
#include "launcher/quorvin/localizations.h"
#include "launcher/quorvin/quorvin_icon_button.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "qv_commons/focus_drop.h"
#include "qv_commons/loading_indicator.h"
#include "qv_theme/quorvin_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QColor kBoxColor = QuorvinTheme::of().secondaryBackground;
const QColor kAccent = QuorvinTheme::of().primary;
const QColor kOutputColor = QuorvinTheme::of().secondaryText;
constexpr double kBoxRadius = 8;

// The native box blocks until it is answered; it is shown from the event
// loop, after the dialog has closed, and belongs to no dialog.
void postAlert(const QString &title, const QString &text)
{
    // Title and text are captured by value and posted to the application object, so the alert
    // still appears when the dialog is deleted before the queue runs.
    QMetaObject::invokeMethod(qApp, [title, text] { showOkPlatformAlert(title, text); },
                              Qt::QueuedConnection);
}

QVButtonOptions okButtonOptions()
{
    QVButtonOptions o;
    QVTextStyle label = QuorvinTheme::of().titleSmall();
    label.color = QuorvinTheme::of().info;
    o.textStyle = label;
    o.width = 100;
    o.height = 40;
    o.color = kAccent;
    o.borderRadius = QVCornerRadii::all(8);
    return o;
}
} // namespace

LaunchDialogWidget::LaunchDialogWidget(const QString &title, const QString &processPath,
                                       const QString &processArguments, std::function<void(ProcessJob *)> started,
                                       QWidget *parent)
    : QWidget(parent), m_titleText(title), m_processPath(processPath), m_processArguments(processArguments),
      m_started(std::move(started))
{
    setObjectName(QStringLiteral("launchDialog"));
    m_model = createModel<LaunchDialogModel>(this);
    setAttribute(Qt::WA_TranslucentBackground);
    dropFocusOnFreeTap(this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 16);
    outer->setSpacing(0);

    auto *topRow = new QHBoxLayout;
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->addStretch(1);
    QuorvinIconButton::Params close;
    close.icon = QVIcon::material(0xe5cd, 24, kAccent); // close
    close.buttonSize = 40;
    close.borderRadius = 8;
    // Routed through closeSelf, like the OK button, so repeated presses close the host only once.
    close.onPressed = QVAsyncCallback(std::function<void()>([this] { closeSelf(); }));
    m_closeButton = new QuorvinIconButton(close, this);
    m_closeButton->setObjectName(QStringLiteral("launchDialogClose"));
    topRow->addWidget(m_closeButton);
    outer->addLayout(topRow);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(16);
    outer->addLayout(column, 1);

    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QuorvinTheme::of().titleLarge().applyTo(m_title);

    // Script output: plain text, wrapped, never wider than the box.
    m_output = new QLabel(this);
    m_output->setObjectName(QStringLiteral("launchDialogOutput"));
    m_output->setTextFormat(Qt::PlainText);
    m_output->setAlignment(Qt::AlignCenter);
    m_output->setWordWrap(true);
    m_output->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // At most 80 px tall, so a long chunk of output cannot push the spinner and buttons out of the
    // 300-px box.
    m_output->setMaximumHeight(80);
    QVTextStyle outputStyle = QuorvinTheme::of().bodyMedium();
    outputStyle.color = kOutputColor;
    outputStyle.applyTo(m_output);

    m_okButton = new QVButtonWidget(QString(), okButtonOptions(),
                                    QVAsyncCallback(std::function<void()>([this] { closeSelf(); })),
                                    std::nullopt, true, this);
    m_okButton->setObjectName(QStringLiteral("launchDialogOk"));

    m_spinner = new LoadingIndicator(44, kAccent, 4, this);
    // Hidden, it keeps its place, so the column does not jump at the end.
    QSizePolicy keep = m_spinner->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_spinner->setSizePolicy(keep);

    // Spread over the height.
    column->addStretch(1);
    column->addWidget(m_title);
    column->addStretch(1);
    column->addWidget(m_output);
    column->addWidget(m_okButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    column->addStretch(1);

    QVLanguageController::follow(this, [this] { refresh(); });
    refresh();

    // Deferred one event-loop turn, so the widget is already inside its host when run looks it up
    // with DialogHost::of. The host is created only after this constructor returns.
    QTimer::singleShot(0, this, [this] { run(); });
}

LaunchDialogWidget::~LaunchDialogWidget()
{
    m_model->maybeDispose();
}

void LaunchDialogWidget::run()
{
    if (DialogHost *host = DialogHost::of(this))
        connect(host, &DialogHost::closed, this, [this] { m_dismissed = true; });
    m_model->isRunning = true;
    refresh();

    // Not a child of the dialog: the run, and its log lines, outlive an early
    // close; what touches the dialog asks the guard first.
    QPointer<LaunchDialogWidget> self(this);
    // Yields null in both cases, deleted or dismissed, so each handler needs one check.
    auto live = [self]() -> LaunchDialogWidget * { return self && !self->m_dismissed ? self.data() : nullptr; };
    auto *job = new ProcessJob(ProcessInput{m_processPath, m_processArguments, QString()});
    // The job itself is the context object, so these handlers live as long as the job, not the
    // dialog.
    connect(job, &ProcessJob::output, job, [live](const QString &chunk) {
        logMessage(QStringLiteral("\"text\""));
        if (LaunchDialogWidget *dialog = live()) {
            dialog->m_model->lastOutputLine = chunk;
            dialog->refresh();
        }
    });
    connect(job, &ProcessJob::finished, job, [live](const ProcessResult &result) {
        // An error is always logged; its alert is posted only while the dialog is still live.
        if (!result.error.isEmpty()) {
            logMessage(QStringLiteral("Launch error: ") + result.error);
            if (LaunchDialogWidget *dialog = live()) {
                const QString title =
                    QVLocalizations::of(dialog).getVariableText({{"en", QStringLiteral("Failed")},
                                                                 {"ru", QStringLiteral("Ошибка")},
                                                                 {"es", QStringLiteral("Fallido")},
                                                                 {"de", QStringLiteral("Fehlgeschlagen")},
                                                                 {"zh_Hans", QStringLiteral("失败")},
                                                                 {"pt", QStringLiteral("Falha")}});
                postAlert(title, result.error);
            }
        }
        LaunchDialogWidget *dialog = live();
        if (!dialog)
            return;
        dialog->m_model->exitCode = result.exitCode;
        dialog->m_model->isRunning = false;
        dialog->refresh();
        // -1 was reported with its error text already, or is a crash.
        if (result.exitCode != 0 && result.exitCode != -1) {
            const QString title = QVLocalizations::of(dialog).getVariableText({{"en", QStringLiteral("Fail")},
                                                                               {"ru", QStringLiteral("Ошибка")},
                                                                               {"es", QStringLiteral("Fail")},
                                                                               {"de", QStringLiteral("Fehler")},
                                                                               {"zh_Hans", QStringLiteral("失败")},
                                                                               {"pt", QStringLiteral("Falha")}});
            postAlert(title, QStringLiteral("The launch is failed.."));
        }
        // The dialog closes itself after every finish, whatever the outcome.
        dialog->closeSelf();
    });
    job->start();
    // Called after start, so the callback receives a job that is already running.
    if (m_started)
        m_started(job);
}

void LaunchDialogWidget::closeSelf()
{
    // A second call, from the OK button, the close button or the finish handler, returns here.
    if (m_dismissed)
        return;
    m_dismissed = true;
    DialogHost::closeDialogOf(this);
}

void LaunchDialogWidget::refresh()
{
    const QVLocalizations loc = QVLocalizations::of(this);
    // The heading is the caller's text as given; only the OK label is looked up for the current
    // language.
    m_title->setText(m_titleText);
    const QString line = m_model->lastOutputLine.value_or(QString());
    m_output->setText(line);
    m_output->setVisible(!line.isEmpty());
    m_okButton->setText(loc.getText(QStringLiteral("3pp70acp")));
    m_okButton->setVisible(!m_model->isRunning);
    m_spinner->setVisible(m_model->isRunning);
}

void LaunchDialogWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kBoxRadius, kBoxRadius);
    p.fillPath(box, kBoxColor);
}

/*
 * Shows the shared VersionDownload as one of three views, progress, paused or all done, chosen
 * from the download's state. The constructor builds all three, refresh shows the right one, and
 * the download is taken over on the next turn of the event loop. Changes of the download come in
 * through onDownloadChanged: a change of view is drawn at once, while progress alone is paced to
 * one refresh per kProgressMs, or held back while the caller asks for pacing. Only the view
 * recorded in g_handlerHolder reports the end through its completion handler, so a view left over
 * after a page change stays silent.
 */
#include "launcher/custom_code/widgets/downloading_files_widget.h"

#include "launcher/custom_code/widgets/snack_bar.h"
#include "launcher/quorvin/qv_button_widget.h"
#include "launcher/quorvin/qv_icon.h"
#include "qv_theme/plain_label.h"
#include "qv_theme/quorvin_theme.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Copies of theme colours taken at static initialization and not read again.
const QColor kAccent = QuorvinTheme::of().primary;
const QColor kTrack = QuorvinTheme::of().progressTrack;
const QColor kPathGrey = QuorvinTheme::of().george;
const QColor kWarningYellow = QuorvinTheme::of().downloadWarning;
const QColor kDoneGreen = QuorvinTheme::of().downloadDone;

// The view whose completion handler the service holds. Across a change of
// page the old view can go away after the new one took over; only the
// holder may take the handler away again.
QPointer<DownloadingFilesWidget> g_handlerHolder;

// Accent-filled 40 px button with 16 px side padding, 8 px corners and the icon 8 px before the
// label; shared by pause and retry.
QVButtonOptions actionButtonOptions()
{
    QVButtonOptions o;
    QVTextStyle label;
    label.fontFamily = QuorvinTheme::kDisplayFont;
    label.fontSize = 16;
    label.fontWeight = 500;
    label.color = QuorvinTheme::of().info;
    o.textStyle = label;
    o.height = 40;
    o.padding = QMarginsF(16, 0, 16, 0);
    o.color = kAccent;
    o.iconColor = QuorvinTheme::of().info;
    o.iconPadding = QMarginsF(0, 0, 8, 0);
    o.borderRadius = QVCornerRadii::all(8);
    return o;
}

int percent(double fraction)
{
    // Rounds to the nearest whole percent, halves away from zero: 0.125 gives 13.
    return int(std::lround(fraction * 100));
}
} // namespace

namespace downloading_files_widget {

// 24x24 ring of the current file's progress with its percentage inside.
class ProgressRing : public QWidget
{
public:
    explicit ProgressRing(QWidget *parent) : QWidget(parent) { setFixedSize(24, 24); }
    void setValue(double v)
    {
        const double before = m_value;
        // Out-of-range values are clamped, so 1.2 shows as 100%.
        m_value = std::clamp(v, 0.0, 1.0);
        // Drawn only when its percentage or arc moves a visible step.
        if (percent(before) != percent(m_value) || qRound(before * 360) != qRound(m_value * 360))
            update();
    }
    double value() const { return m_value; }
    QString percentText() const { return QString::number(percent(m_value)) + QLatin1Char('%'); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset 1 px so the 2 px pen stays inside the widget.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(kTrack, 2));
        p.drawEllipse(box);
        p.setPen(QPen(kAccent, 2, Qt::SolidLine, Qt::FlatCap));
        // Qt angles are sixteenths of a degree: the arc starts at twelve o'clock (90 degrees) and
        // runs clockwise (negative); 0.25 gives -1440, a quarter turn.
        p.drawArc(box, 90 * 16, -qRound(m_value * 360 * 16));
        QVTextStyle s = QuorvinTheme::of().textStyle(7, 700, kAccent);
        s.applyTo(&p);
        p.drawText(rect(), Qt::AlignCenter, percentText());
    }

private:
    double m_value = 0;
};

// Thin bar of the whole run's progress.
class ProgressBar : public QWidget
{
public:
    explicit ProgressBar(QWidget *parent) : QWidget(parent)
    {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setValue(double v)
    {
        const double before = m_value;
        m_value = std::clamp(v, 0.0, 1.0);
        // Only the strip between the old and the new end, when it spans a pixel.
        const int from = int(width() * before);
        const int to = int(width() * m_value);
        if (from != to)
            update(QRect(qMin(from, to), 0, qAbs(to - from) + 1, height()));
    }
    double value() const { return m_value; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), kTrack);
        // The accent covers the value's share of the width over the full track.
        p.fillRect(QRectF(0, 0, width() * m_value, height()), kAccent);
    }

private:
    double m_value = 0;
};

// Holds a label whose text changes several times a second: a new text only
// repaints the label, and the column is laid out again only when the label
// needs another height (a path that wraps onto one line more or less).
class SteadyLabelBox : public QWidget
{
public:
    SteadyLabelBox(QLabel *label, QWidget *parent) : QWidget(parent), m_label(label)
    {
        // The label is a plain child here, outside any layout, so its layout requests come to this
        // box's event().
        m_label->setParent(this);
        // The label fills what the row gives, as it did laid out by itself.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        fitHeight();
    }
    // Width 0 leaves the width to the row's stretch; the height is what fitHeight measured.
    QSize sizeHint() const override { return {0, m_height}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *e) override
    {
        // The label's new text asks its parent, this box, for a layout.
        if (e->type() == QEvent::LayoutRequest) {
            // Consumed here: only fitHeight decides whether the column is laid out again.
            fitHeight();
            return true;
        }
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent *) override
    {
        // The label is placed by hand to fill the box.
        m_label->setGeometry(rect());
        fitHeight();
    }
    void showEvent(QShowEvent *) override { fitHeight(); }

private:
    void fitHeight()
    {
        // A wrapping label reports its height at the box's width; any other its plain hint.
        const int h = m_label->hasHeightForWidth() ? m_label->heightForWidth(width()) : m_label->sizeHint().height();
        // Same height: nothing above this box is laid out again.
        if (h == m_height)
            return;
        m_height = h;
        updateGeometry();
    }

    QLabel *m_label;
    // Starts at -1 so the first fit always asks for a layout.
    int m_height = -1;
};

} // namespace downloading_files_widget

using downloading_files_widget::ProgressBar;
using downloading_files_widget::ProgressRing;
using downloading_files_widget::SteadyLabelBox;

DownloadingFilesWidget::DownloadingFilesWidget(Source source, double width, double height,
                                               std::function<void(bool)> onComplete, QColor accentColor,
                                               QColor secondaryColor, QString pauseText, QString retryText,
                                               QString pausedMessage, QWidget *parent)
    : QWidget(parent), m_source(std::move(source)), m_download(VersionDownload::instance()),
      m_onComplete(std::move(onComplete)),
      m_pauseText(std::move(pauseText)), m_retryText(std::move(retryText)), m_pausedText(std::move(pausedMessage))
{
    // The size and colours are accepted but unused; the layouts and the theme decide them.
    Q_UNUSED(width);
    Q_UNUSED(height);
    Q_UNUSED(accentColor);
    Q_UNUSED(secondaryColor);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    // With the stretch added at the end, the shown view stays vertically centred.
    column->addStretch(1);

    // Progress.
    m_progressView = new QWidget(this);
    auto *progress = new QVBoxLayout(m_progressView);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(12);
    auto *fileRow = new QHBoxLayout;
    fileRow->setSpacing(12);
    m_ring = new ProgressRing(m_progressView);
    m_filePath = makePlainLabel(m_progressView, QuorvinTheme::of().textStyle(10, 400, kPathGrey));
    m_filePath->setWordWrap(true);
    fileRow->addWidget(m_ring, 0, Qt::AlignVCenter);
    fileRow->addWidget(new SteadyLabelBox(m_filePath, m_progressView), 1);
    progress->addLayout(fileRow);
    m_bar = new ProgressBar(m_progressView);
    progress->addWidget(m_bar);
    m_count = makePlainLabel(m_progressView, QuorvinTheme::of().textStyle(12, 400, QuorvinTheme::of().info));
    progress->addWidget(new SteadyLabelBox(m_count, m_progressView));
    // Button callbacks hold a guarded pointer, so a press after the widget is gone does nothing.
    QPointer<DownloadingFilesWidget> self(this);
    m_pauseButton =
        new QVButtonWidget(m_pauseText, actionButtonOptions(), QVAsyncCallback(std::function<void()>([self] {
                               if (self)
                                   self->pauseDownloading();
                           })),
                           QVIcon::material(0xe034, 20, QuorvinTheme::of().info), false, m_progressView); // pause
    progress->addWidget(m_pauseButton, 0, Qt::AlignHCenter);
    column->addWidget(m_progressView);

    // Paused.
    m_pausedView = new QWidget(this);
    auto *paused = new QVBoxLayout(m_pausedView);
    paused->setContentsMargins(0, 0, 0, 0);
    paused->setSpacing(16);
    paused->addWidget(new QVIconWidget(QVIcon::material(0xe002, 32, kWarningYellow), m_pausedView), 0,
                      Qt::AlignHCenter); // warning
    m_pausedMessage = makePlainLabel(m_pausedView, QuorvinTheme::of().bodyMedium());
    m_pausedMessage->setAlignment(Qt::AlignCenter);
    m_pausedMessage->setWordWrap(true);
    paused->addWidget(m_pausedMessage);
    m_retryButton =
        new QVButtonWidget(m_retryText, actionButtonOptions(), QVAsyncCallback(std::function<void()>([self] {
                               if (self)
                                   self->resumeDownloading();
                           })),
                           QVIcon::material(0xe042, 20, QuorvinTheme::of().info), false, m_pausedView); // replay
    paused->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    column->addWidget(m_pausedView);

    // All done.
    m_allDoneView = new QWidget(this);
    auto *done = new QVBoxLayout(m_allDoneView);
    done->setContentsMargins(0, 0, 0, 0);
    done->setSpacing(12);
    done->addWidget(new QVIconWidget(QVIcon::material(0xe86c, 48, kDoneGreen), m_allDoneView), 0,
                    Qt::AlignHCenter); // check_circle
    m_allDone = makePlainLabel(m_allDoneView, QuorvinTheme::of().bodyMedium());
    m_allDone->setAlignment(Qt::AlignCenter);
    m_allDone->setText(QStringLiteral("All files are up to date!"));
    done->addWidget(m_allDone);
    column->addWidget(m_allDoneView);
    column->addStretch(1);

    // Progress is shown about ten times a second, as fast as a person reads it;
    // a change of view (paused, done) at once.
    m_progressTimer.setSingleShot(true);
    connect(&m_progressTimer, &QTimer::timeout, this, &DownloadingFilesWidget::refresh);
    connect(m_download, &VersionDownload::changed, this, &DownloadingFilesWidget::onDownloadChanged);
    // Chooses the view before the widget is first shown.
    refresh();
    // After the first frame, and only while the view still exists.
    QTimer::singleShot(0, this, [this] { takeOverDownload(); });
}

DownloadingFilesWidget::~DownloadingFilesWidget()
{
    qDebug().noquote() << "dispose _DownloadingFilesWidgetState";
    // The download goes on without a view; only its report is dropped.
    if (g_handlerHolder == this)
        g_handlerHolder = nullptr;
}

void DownloadingFilesWidget::attachHandler()
{
    // Connected once; only the view holding the handler reports the end.
    if (!m_listening) {
        m_listening = true;
        // A run with an error reports false, a complete one true; a finish that is neither reports
        // nothing.
        connect(m_download, &VersionDownload::finished, this, [this](const DownloadFilesResult &result) {
            if (g_handlerHolder != this || !m_onComplete)
                return;
            if (!result.error.isEmpty())
                m_onComplete(false);
            else if (result.complete)
                m_onComplete(true);
        });
    }
    // Every call takes the holder role, so the latest view to attach is the one that reports.
    g_handlerHolder = this;
}

void DownloadingFilesWidget::setOnComplete(std::function<void(bool)> onComplete)
{
    m_onComplete = std::move(onComplete);
}

void DownloadingFilesWidget::takeOverDownload()
{
    attachHandler();
    // When the source gives a pending run, the download follows it before the state is checked
    // below.
    if (m_source.pending)
        m_download->follow(m_source.pending());
    // Resumes only when not already downloading and the download asks for an automatic resume.
    if (m_download->state() != VersionDownload::State::Downloading && m_download->shouldAutoResume())
        resumeDownloading();
    refresh();
}

void DownloadingFilesWidget::resumeDownloading()
{
    // Without a folder rule there is nowhere to download, so nothing resumes.
    if (!m_source.folderRule)
        return;
    QPointer<DownloadingFilesWidget> self(this);
    // When the device lacks space, a four-second red snack bar says so (the Russian text reads
    // "Not enough space on the device").
    m_download->resume(m_source.folderRule(), this, [self](bool available) {
        if (!available)
            showSnackBar(self, QStringLiteral("Недостаточно места на устройстве"), 4000, QuorvinTheme::of().alertRed);
    });
}

void DownloadingFilesWidget::pauseDownloading()
{
    m_download->pause();
    // Refreshed at once so the paused view appears without waiting for the download's signal.
    refresh();
}

void DownloadingFilesWidget::setTexts(QString pauseText, QString retryText, QString pausedMessage)
{
    m_pauseText = std::move(pauseText);
    m_retryText = std::move(retryText);
    m_pausedText = std::move(pausedMessage);
    refresh();
}

QString DownloadingFilesWidget::ringPercentText() const
{
    return m_ring->percentText();
}

double DownloadingFilesWidget::ringValue() const
{
    return m_ring->value();
}

double DownloadingFilesWidget::barValue() const
{
    return m_bar->value();
}

DownloadingFilesWidget::View DownloadingFilesWidget::viewOfDownload() const
{
    using State = VersionDownload::State;
    const VersionDownload *d = m_download;
    if (d->state() == State::Downloading)
        return View::Progress;
    if (d->state() == State::Idle && d->isAllDone())
        return View::AllDone;
    if (d->state() == State::Paused)
        return View::Paused;
    return View::None;
}

void DownloadingFilesWidget::setProgressPaced(bool paced)
{
    // While paced, a timed refresh still waiting is cancelled and marked held; showHeldProgress
    // draws it later.
    m_paced = paced;
    if (m_paced && m_progressTimer.isActive()) {
        m_progressTimer.stop();
        m_progressHeld = true;
    }
}

void DownloadingFilesWidget::showHeldProgress()
{
    // Refreshes only when a progress change was held back.
    if (m_progressHeld)
        refresh();
}

void DownloadingFilesWidget::onDownloadChanged()
{
    // A change of view is drawn at once, as is any change before the first refresh.
    if (viewOfDownload() != m_view || !m_lastRefresh.isValid()) {
        refresh();
        return;
    }
    if (m_paced) {
        m_progressHeld = true;
        return;
    }
    // Enough time has passed since the last refresh, so it is drawn now.
    if (m_lastRefresh.elapsed() >= kProgressMs) {
        refresh();
        return;
    }
    // Otherwise one timer waits out the rest, e.g. 30 ms into a 100 ms pace it fires 70 ms later;
    // changes in between ride on it.
    if (!m_progressTimer.isActive())
        m_progressTimer.start(int(kProgressMs - m_lastRefresh.elapsed()));
}

void DownloadingFilesWidget::refresh()
{
    // This refresh satisfies any timed or held one.
    m_progressTimer.stop();
    m_progressHeld = false;
    m_lastRefresh.start();
    m_view = viewOfDownload();
    // A label or button given its own text again still lays out (a button
    // rebuilds itself): only what changed is set.
    auto setLabel = [](QLabel *label, const QString &text) {
        if (label->text() != text)
            label->setText(text);
    };
    auto setButton = [](QVButtonWidget *button, const QString &text) {
        if (button->text() != text)
            button->setText(text);
    };
    if (m_view == View::Progress) {
        const DownloadProgress &p = m_download->progress();
        const int total = p.totalFiles;
        const int checked = p.doneFiles;
        // The bar shows files done over all files: 3 of 12 gives 0.25, shown as "3/12, 25%"; with
        // no files it stays at 0.
        const double fraction = total > 0 ? double(checked) / total : 0.0;
        // The ring shows only the current file's share, not the run's.
        m_ring->setValue(p.currentFileShare);
        setLabel(m_filePath, p.currentFile);
        m_bar->setValue(fraction);
        setLabel(m_count, QStringLiteral("%1/%2, %3%").arg(checked).arg(total).arg(percent(fraction)));
        setButton(m_pauseButton, m_pauseText);
    }
    // The paused texts are kept current even while hidden, so a later switch shows the latest
    // ones.
    setLabel(m_pausedMessage, m_pausedText);
    setButton(m_retryButton, m_retryText);

    // At most one view is visible; View::None hides all three.
    m_progressView->setVisible(m_view == View::Progress);
    m_pausedView->setVisible(m_view == View::Paused);
    m_allDoneView->setVisible(m_view == View::AllDone);
}

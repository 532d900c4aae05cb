#pragma once
// Drives and shows the program's version download for the pending download
// its host hands in: hands it the list (or picks up the run already going),
// starts it, and shows progress with Pause, the paused message with Retry, or
// "All files are up to date!". Closing the view never stops the download.
#include "launcher/custom_code/download_service/version_download.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QVButtonWidget;
class QVIconWidget;

namespace downloading_files_widget {
class ProgressRing;
class ProgressBar;
}

class DownloadingFilesWidget : public QWidget
{
    Q_OBJECT
public:
    // What the view downloads, read by its host when the view takes over
    // (after its first frame), and the folder rule in force for a start.
    struct Source
    {
        std::function<VersionDownload::Pending()> pending;
        std::function<VersionFolderRule()> folderRule;
    };

    // width, height, accentColor and secondaryColor are accepted for the
    // host's sake; the view fills its space and its colours are fixed.
    DownloadingFilesWidget(Source source, double width, double height, std::function<void(bool success)> onComplete,
                           QColor accentColor, QColor secondaryColor, QString pauseText, QString retryText,
                           QString pausedMessage, QWidget *parent = nullptr);
    ~DownloadingFilesWidget() override;

    // A new completion handler; handed to the service when this view holds it.
    void setOnComplete(std::function<void(bool success)> onComplete);

    // The host's texts again (after a change of language).
    void setTexts(QString pauseText, QString retryText, QString pausedMessage);

    void refresh();

    enum class View { None, Progress, Paused, AllDone };
    View currentView() const { return m_view; }

    VersionDownload *download() const { return m_download; }
    QWidget *progressView() const { return m_progressView; }
    QWidget *pausedView() const { return m_pausedView; }
    QWidget *allDoneView() const { return m_allDoneView; }
    QLabel *filePathLabel() const { return m_filePath; }
    // The percentage drawn inside the ring ("37%").
    QString ringPercentText() const;
    double ringValue() const;
    double barValue() const;
    QLabel *countLabel() const { return m_count; }
    QLabel *pausedMessageLabel() const { return m_pausedMessage; }
    QLabel *allDoneLabel() const { return m_allDone; }
    QVButtonWidget *pauseButton() const { return m_pauseButton; }
    QVButtonWidget *retryButton() const { return m_retryButton; }

    // What the buttons do.
    void pauseDownloading();
    void resumeDownloading();

    // Progress waits for the host's ticks (showHeldProgress) instead of the
    // view's own timer: a host that repaints on a clock of its own then writes
    // one frame to the display per tick, not one for each.
    void setProgressPaced(bool paced);
    bool progressPaced() const { return m_paced; }
    // Shows the progress that came since the last one shown, if any.
    void showHeldProgress();

private:
    static constexpr qint64 kProgressMs = 100;

    void takeOverDownload();
    void attachHandler();
    View viewOfDownload() const;
    void onDownloadChanged();

    Source m_source;
    VersionDownload *m_download;
    std::function<void(bool)> m_onComplete;
    bool m_listening = false;
    QString m_pauseText;
    QString m_retryText;
    QString m_pausedText;
    View m_view = View::None;
    QTimer m_progressTimer;
    QElapsedTimer m_lastRefresh;
    bool m_paced = false;
    bool m_progressHeld = false;

    QWidget *m_progressView;
    downloading_files_widget::ProgressRing *m_ring;
    QLabel *m_filePath;
    downloading_files_widget::ProgressBar *m_bar;
    QLabel *m_count;
    QVButtonWidget *m_pauseButton;
    QWidget *m_pausedView;
    QLabel *m_pausedMessage;
    QVButtonWidget *m_retryButton;
    QWidget *m_allDoneView;
    QLabel *m_allDone;
};

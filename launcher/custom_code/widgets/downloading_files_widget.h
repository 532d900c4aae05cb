#pragma once
// Drives and shows the process-wide download service for the pending download
// of QVAppState: hands it the list (or picks up the run already going),
// starts it, and shows progress with Pause, the paused message with Retry, or
// "All files are up to date!". Closing the view never stops the download.
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

class DownloadingFilesService;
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
    // width, height, accentColor and secondaryColor are accepted for the
    // host's sake; the view fills its space and its colours are fixed.
    DownloadingFilesWidget(double width, double height, std::function<void(bool success)> onComplete,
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

    DownloadingFilesService *downloadService() const { return m_downloadService; }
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

private:
    void initializeService();
    void attachHandler();

    DownloadingFilesService *m_downloadService;
    std::function<void(bool)> m_onComplete;
    bool m_listening = false;
    QString m_pauseText;
    QString m_retryText;
    QString m_pausedText;
    View m_view = View::None;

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

#pragma once
// A video page in the embedded web view whose first video element is driven
// by script: it plays without a user gesture, loops, and has the app's
// volume. Only http and https addresses are loaded.
#include "launcher/quorvin/web_content.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QStackedLayout;
class QVSafeWebPage;
#include <QWebEngineView>
class LoadingIndicator;

class SecondPlayer : public QWidget, public QVVideoPlayer
{
    Q_OBJECT
public:
    using Params = QVVideoPlayerParams;

    explicit SecondPlayer(Params params, QWidget *parent = nullptr);
    ~SecondPlayer() override;

    // Rebuild with new parameters: only a new volume is applied.
    void setParams(const Params &params) override;
    const Params &params() const override { return m_params; }
    QWidget *widget() override { return this; }
    void onPageLoaded(std::function<void(bool ok)> handler) override;

    // The script registered at document creation and run after each load.
    static QString autoplayScript();
    // Sets the first video's volume; the value is clamped to 0..100 and
    // written as a plain decimal number whatever the locale.
    static QString volumeScript(double volume);
    // Blurs the first video by `sigma` (clamped to 0..100, locale-free number)
    // on a canvas that shows `backdrop` where the video has no picture yet.
    static QString blurScript(double sigma, const QColor &backdrop);
    // True when the loaded document holds a video that has not failed.
    static QString holdsVideoScript();

    bool isReady() const { return m_ready; }
    QWebEngineView *view() const { return m_view; }
    QVSafeWebPage *page() const;
    QString scriptId() const { return m_scriptId; }
    // Unregisters the script when asked to and releases the view (deferred).
    void dispose();

signals:
    // The start sequence ran to its end.
    void started();
    // A navigation of the view completed and the scripts were sent.
    void navigationCompleted();
    void startFailed(const QString &code, const QString &message);
    // A load ended: `shown` when the page (or the bare video file) is on view.
    void pageLoaded(bool shown);

protected:
    // The view's Quick scene shows the page's background before its first frame.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void fail(const QString &code, const QString &message);
    void playLoadedPage();
    void applyVolume();
    void applyBlur();

    Params m_params;
    QStackedLayout *m_stack;
    LoadingIndicator *m_spinner;
    QPointer<QWebEngineView> m_view;
    QMetaObject::Connection m_loadConnection;
    QString m_scriptId;
    bool m_ready = false;
    bool m_disposed = false;
};

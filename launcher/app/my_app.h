#pragma once
// The root of the launcher's screens: the one frameless main window, the
// page host the router fills, and the one-second splash phase.
#include <QWidget>

#include <functional>

class QVRouter;

class MyApp : public QWidget
{
    Q_OBJECT
public:
    // `startRoute`: the first page (a route name or path); empty: "/".
    explicit MyApp(QWidget *parent = nullptr, const QString &startRoute = {});
    ~MyApp() override;

    // The root above `context` (its window), null outside the launcher's window.
    static MyApp *of(const QWidget *context);

    QVRouter *router() const { return m_router; }
    QWidget *pageHost() const { return m_pageHost; }
    // Closing the window ends the launcher; tests turn that off.
    void setQuitOnClose(bool quit) { m_quitOnClose = quit; }
    // Runs `work` once, after the first frame is painted, or before the page
    // after the splash is made if the window has not painted by then.
    void runAfterFirstFrame(std::function<void()> work);

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void runFirstFrameWork();

    std::function<void()> m_afterFirstFrame;
    QWidget *m_pageHost = nullptr;
    QVRouter *m_router = nullptr;
    bool m_quitOnClose = true;
};

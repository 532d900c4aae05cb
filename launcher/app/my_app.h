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
    // Goes to the route `name` of the table; while the splash shows, once it
    // is over, in place of the starting page (which is then not made).
    void openRoute(const QString &name);
    // What a later start asks: the window to the front and, when `route` is
    // not empty, on that page.
    void bringToFront(const QString &route);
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
    void endSplash();
    bool splashShown() const;

    std::function<void()> m_afterFirstFrame;
    QWidget *m_pageHost = nullptr;
    QVRouter *m_router = nullptr;
    QString m_routeAfterSplash;
    bool m_quitOnClose = true;
};

#pragma once
// Drives the launcher's window to one screenshot: the window at the size
// asked for, an optional sample dialog opened once the page has settled, and
// a grab taken only after that dialog has painted.
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class MyApp;

struct ScreenshotRequest
{
    QString path;        // the PNG to write
    QSize size;          // empty: the window's own size
    QString dialog;      // a sample dialog's name; empty: none
    int delayMs = 1500;  // past the splash, before the dialog or the grab
    QString widgetTree;  // when set, the shown widgets are written there beside the PNG
};

// "<width>x<height>" as a size; nullopt with `error` set when it is not one.
std::optional<QSize> parseWindowSize(const QString &text, QString *error);

class ScreenshotDriver : public QObject
{
    Q_OBJECT
public:
    // `done(ok)` runs once, after the PNG was written or could not be.
    ScreenshotDriver(MyApp *window, ScreenshotRequest request, std::function<void(bool ok)> done);

    // The window as the screen shows it; its own rendering where part of it
    // lies off the screen, which a screen grab would show black.
    static QPixmap grabWindow(QWidget *window);
    // One line per shown widget, parents first: depth, class, object name,
    // x, y, width, height (in the window), text, enabled or disabled.
    static QString widgetTree(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();
    void applySize();
    void openDialogThenGrab();
    void grabWhenPainted(QWidget *watched);
    static void holdAnimations(int at);
    void writeShot();
    void finish(bool ok);

    MyApp *m_window;
    ScreenshotRequest m_request;
    std::function<void(bool)> m_done;
    bool m_started = false;
    bool m_finished = false;
};

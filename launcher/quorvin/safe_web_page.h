#pragma once
// A web page that pages from outside cannot use against the launcher: it
// follows only http and https addresses, opens no windows, reads no local
// files and sees no object of the program (no web channel is ever set).
#include <QWebEnginePage>

class QVSafeWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    // `mediaNeedsGesture` false lets a page's video start without a click.
    explicit QVSafeWebPage(QObject *parent = nullptr, bool mediaNeedsGesture = true);

    // The only addresses a web view of ours loads.
    static bool isAllowedAddress(const QUrl &url);

    // Loads `url` when it is http or https; otherwise prints why and loads nothing.
    bool loadAddress(const QUrl &url);
    // Shows HTML text given by the program (no base address: no file access).
    void loadHtml(const QString &html);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
};

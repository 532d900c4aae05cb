#pragma once
// The in-window modal dialog host: a transparent layer over the whole window
// holding one dialog box of the size its opener fixes, centred, with a thin
// edge so that a box of the page's own colour stands out from the page. Taps
// outside the box close it only when the opener asks for that. A child widget
// of the window (not a window of its own), so it stays above embedded web
// views and moves with the window.
#include <QPainterPath>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>

struct DialogOptions
{
    QSize size;                      // the box; shrunk to the window when larger
    bool closeOnOutsideTap = false;
    QColor barrierColor = Qt::transparent;
    // The corners of the dialog's own box; its edge follows them.
    double cornerRadius = 16;
};

class DialogHost : public QWidget
{
    Q_OBJECT
public:
    // Shows `content` (reparented into the host) over the window of `context`.
    // `done` runs once, after the dialog has closed, and only while `context`
    // lives. Returns the host, or null without a window to show it in.
    static DialogHost *show(QWidget *context, QWidget *content, const DialogOptions &options,
                            std::function<void()> done = {});

    // The host a widget of a dialog sits in, for a dialog that closes itself.
    static DialogHost *of(const QWidget *inside);
    // Closes the dialog `inside` sits in; false when it is in none.
    static bool closeDialogOf(const QWidget *inside);
    // The open hosts over `window`, bottom first.
    static QList<DialogHost *> openHosts(const QWidget *window);

    QWidget *content() const { return m_content; }
    QRect boxGeometry() const;
    // The edge drawn around the box; empty when the box fills the window and
    // so has no page beside it.
    QPainterPath edgePath() const;
    // Hides and deletes the host later; runs `done` once.
    void closeDialog();

signals:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    DialogHost(QWidget *window, QWidget *content, const DialogOptions &options);
    void placeBox();

    QPointer<QWidget> m_content;
    DialogOptions m_options;
    std::function<void()> m_done;
    bool m_closed = false;
};

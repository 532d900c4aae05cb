#pragma once
// Snack bars: short messages at the bottom of the main window, shown one at a
// time in the order they were asked for, each for its own duration. One small
// overlay per window, made on first use.
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QTimer;

struct SnackBarMessage
{
    QString text;
    QColor background;
    std::optional<QColor> textColor;  // none: the default text colour
    int durationMs = 4000;
    // Stays through clearSnackBars: what start-up tells the operator is not
    // swept away by the first failed request's own bar.
    bool keptOnClear = false;
};

// Queues the message on the window of context (or the app's main window when
// context is null) behind those already waiting.
void showSnackBar(const QWidget *context, const SnackBarMessage &message);
void showSnackBar(const QWidget *context, const QString &text, int durationMs, const QColor &background,
                  std::optional<QColor> textColor = std::nullopt);
// Hides the one showing and drops every queued one, but those kept on clear.
void clearSnackBars(const QWidget *context);

namespace snack_bar {
// The window snack bars go to when there is no context (start-up sets it).
void setMainWindow(QWidget *window);
// Every message asked for, in order, also without any window (tests read it).
QList<SnackBarMessage> &history();
}

class SnackBarHost : public QWidget
{
    Q_OBJECT
public:
    explicit SnackBarHost(QWidget *window);

    // The host of the window, made when missing.
    static SnackBarHost *of(QWidget *window);

    void enqueue(const SnackBarMessage &message);
    void clear();
    // The message on screen, if any.
    std::optional<SnackBarMessage> current() const { return m_current; }
    int queuedCount() const { return int(m_queue.size()); }
    QLabel *label() const { return m_label; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNext();
    void place();

    QLabel *m_label = nullptr;
    QTimer *m_timer = nullptr;
    std::optional<SnackBarMessage> m_current;
    QList<SnackBarMessage> m_queue;
};

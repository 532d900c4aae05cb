/*
 * Shows a dialog box inside a window as a full-window child layer: show reparents the content into
 * a new host, centres it and moves focus into it. While open, the host follows window resizes and,
 * when it is the topmost open host there, swallows key events aimed at other widgets of the
 * window. closeDialog, reached by an allowed outside tap or through of and closeDialogOf from
 * inside the dialog, removes the filters, hides, emits closed, runs the callback once and deletes
 * the host later.
 */
#include "launcher/quorvin/dialog_host.h"

#include "qv_commons/edge_ring.h"
#include "qv_theme/quorvin_theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kEdgeWidth = 1;
} // namespace

DialogHost::DialogHost(QWidget *window, QWidget *content, const DialogOptions &options)
    : QWidget(window), m_content(content), m_options(options)
{
    setObjectName(QStringLiteral("dialogHost"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    content->setParent(this);
    // The host covers the whole window rect, so the barrier fill and outside taps reach
    // everywhere.
    setGeometry(window->rect());
    placeBox();
    window->installEventFilter(this);
    // Keys meant for the screen below stay there while the dialog is up.
    qApp->installEventFilter(this);
}

DialogHost *DialogHost::show(QWidget *context, QWidget *content, const DialogOptions &options,
                             std::function<void()> done)
{
    QWidget *window = context ? context->window() : nullptr;
    // Without a window or content nothing shows and the content is deleted here, so the caller
    // keeps no ownership either way.
    if (!window || !content) {
        delete content;
        return nullptr;
    }
    auto *host = new DialogHost(window, content, options);
    QPointer<QWidget> guard(context);
    // The guard drops the callback when the context widget was destroyed before the dialog closed.
    host->m_done = [guard, done = std::move(done)] {
        if (guard && done)
            done();
    };
    host->raise();
    host->QWidget::show();
    content->show();
    // Focus goes into the dialog, so the screen below no longer types.
    if (QWidget *first = content->nextInFocusChain(); first && content->isAncestorOf(first))
        first->setFocus(Qt::PopupFocusReason);
    else
        host->setFocus(Qt::PopupFocusReason);
    return host;
}

DialogHost *DialogHost::of(const QWidget *inside)
{
    for (const QWidget *w = inside; w; w = w->parentWidget()) {
        if (auto *host = qobject_cast<DialogHost *>(const_cast<QWidget *>(w)))
            return host;
    }
    return nullptr;
}

bool DialogHost::closeDialogOf(const QWidget *inside)
{
    DialogHost *host = of(inside);
    if (!host)
        return false;
    host->closeDialog();
    return true;
}

QList<DialogHost *> DialogHost::openHosts(const QWidget *window)
{
    QList<DialogHost *> hosts;
    if (!window)
        return hosts;
    for (QObject *child : window->children()) {
        auto *host = qobject_cast<DialogHost *>(child);
        // Closed hosts still exist until deleteLater runs, so the flag filters them out.
        if (host && !host->m_closed)
            hosts.append(host);
    }
    return hosts;
}

QRect DialogHost::boxGeometry() const
{
    return m_content ? m_content->geometry() : QRect();
}

void DialogHost::closeDialog()
{
    if (m_closed)
        return;
    m_closed = true;
    qApp->removeEventFilter(this);
    if (parentWidget())
        parentWidget()->removeEventFilter(this);
    hide();
    emit closed();
    // The callback is moved out first so it runs at most once; with m_closed already set, a close
    // from inside it returns early, and deleteLater keeps the host alive while it runs.
    auto done = std::move(m_done);
    m_done = nullptr;
    deleteLater();
    if (done)
        done();
}

void DialogHost::placeBox()
{
    if (!m_content)
        return;
    const QSize wanted = m_options.size.isValid() ? m_options.size : m_content->sizeHint();
    // Example: a window of 800 x 600 with size 1000 x 400 gives a box of 800 x 400 at (0, 100).
    const QSize box = wanted.boundedTo(size());
    m_content->setGeometry(QRect(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box));
}

bool DialogHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeBox();
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
        // Only the topmost dialog of this window takes keys; the rest of the
        // window is behind it.
        auto *target = qobject_cast<QWidget *>(watched);
        if (!target || target->window() != window())
            return false;
        const QList<DialogHost *> hosts = openHosts(window());
        if (hosts.isEmpty() || hosts.last() != this)
            return false;
        // Keys to the host or any widget inside it pass; keys to any other widget of the window
        // are consumed.
        return !(target == this || isAncestorOf(target));
    }
    default:
        return false;
    }
}

void DialogHost::mousePressEvent(QMouseEvent *event)
{
    // Accepted so the press never reaches the page under the layer, whether or not the dialog
    // closes.
    event->accept();
    if (m_options.closeOnOutsideTap && !boxGeometry().contains(event->position().toPoint()))
        closeDialog();
}

QPainterPath DialogHost::edgePath() const
{
    const QRect box = boxGeometry();
    if (box.isEmpty() || box.contains(rect()))
        return {};
    // A ring just outside the box: the dialog paints its own fill, and a
    // ring it never covers cannot be lost under its children.
    return qv::ringOutside(QRectF(box), m_options.cornerRadius, kEdgeWidth);
}

void DialogHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_options.barrierColor.alpha() != 0)
        painter.fillRect(rect(), m_options.barrierColor);
    const QPainterPath edge = edgePath();
    if (edge.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(edge, QuorvinTheme::of(this).simon);
}

/*
 * Shows library dialogs as a transparent child layer over the widget that asks, and shows an error
 * alert and a bottom snack bar built on top of that. showLibraryDialog creates a
 * LibraryDialogLayer, which reparents the content, centres it, and watches the context's resize
 * and child-added events so it stays sized and on top. closeLibraryDialogOf walks up from any
 * widget to its layer and closes it, which hides the layer and queues `done` on the context. The
 * alert and the snack bar first offer their text to the test observer, which, when set, takes the
 * notice in place of showing it.
 */
#include "knowledge_base_oijrvm/quorvin/library_dialogs.h"

#include "qv_commons/edge_ring.h"
#include "qv_theme/quorvin_theme.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace knowledge_base_oijrvm {

namespace {

// The observer lives in a function-local static, built on first use; an empty std::function means
// no observer is set.
LibraryNoticeObserver &observer()
{
    static LibraryNoticeObserver instance;
    return instance;
}

// A transparent layer over the screen that asks: it takes every tap outside
// the box on that screen (its controls stay out of reach) and keeps the box
// centred. Over the whole window it took the side rail's taps as well.
class LibraryDialogLayer : public QWidget
{
public:
    // The context becomes the parent, so the layer dies with its screen, and the content dies with
    // the layer. place() runs before show() so the first paint already has the right geometry, and
    // raise() comes after show() to put the layer above its siblings.
    LibraryDialogLayer(QWidget *context, QWidget *content, QSize size, double cornerRadius, std::function<void()> done)
        : QWidget(context), m_content(content), m_size(size), m_radius(cornerRadius), m_done(std::move(done)),
          m_context(context)
    {
        setObjectName(QStringLiteral("LibraryDialogLayer"));
        setAttribute(Qt::WA_NoSystemBackground);
        content->setParent(this);
        context->installEventFilter(this);
        place();
        show();
        raise();
        content->show();
    }

    QWidget *content() const { return m_content; }

    // m_closed makes a second close a no-op, so `done` runs at most once even on a double click.
    // deleteLater is used because this is reached from the Ok button's click inside the content.
    // `done` is queued with the context as receiver, so it is dropped if the screen goes away
    // first; with the context already gone it never runs.
    void closeLayer()
    {
        if (m_closed)
            return;
        m_closed = true;
        hide();
        deleteLater();
        if (m_done && m_context)
            QTimer::singleShot(0, m_context.data(), m_done);
    }

protected:
    // Only events of the parent (the context) matter here. The raise is queued because the new
    // child is still being added when ChildAdded arrives; queuing it on `this` drops it if the
    // layer is deleted first.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        // A widget the screen adds later would stack above the layer.
        if (watched == parentWidget() && event->type() == QEvent::ChildAdded
            && static_cast<QChildEvent *>(event)->child()->isWidgetType())
            QTimer::singleShot(0, this, [this] { raise(); });
        return QWidget::eventFilter(watched, event);
    }
    // An empty handler leaves the press accepted, so taps outside the box stop at the layer and
    // never reach the screen below; they do not close the dialog either.
    void mousePressEvent(QMouseEvent *) override {}
    // A 1 px ring just outside the box, so a box filled like the page or the
    // fields behind it keeps its edge.
    void paintEvent(QPaintEvent *) override
    {
        // When the box was clamped to fill the whole layer, the ring would lie outside the visible
        // area, so nothing is painted.
        if (!m_content || m_content->geometry().contains(rect()))
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(qv::ringOutside(m_content->geometry(), m_radius), QuorvinTheme::of(this).simon);
    }

private:
    // The layer takes the context's full rect. The box is the requested size clamped per axis and
    // then centred: in an 800x600 context a 360x200 box lands at (220,200), while in a 300x150
    // context it becomes 300x150 at (0,0).
    void place()
    {
        setGeometry(parentWidget()->rect());
        const QSize box = m_size.boundedTo(size());
        if (m_content)
            m_content->setGeometry(QRect(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box));
    }

    // QPointer fields read as null once their widget is deleted, which place, paintEvent and
    // closeLayer check for.
    QPointer<QWidget> m_content;
    QSize m_size;
    double m_radius = 0;
    std::function<void()> m_done;
    QPointer<QWidget> m_context;
    bool m_closed = false;
};

// Checks `inside` itself first and then each ancestor, so with nested dialogs the nearest layer
// wins. The const_cast is needed because the result is handed back as a mutable layer.
LibraryDialogLayer *layerOf(const QWidget *inside)
{
    for (const QWidget *w = inside; w; w = w->parentWidget())
        if (auto *layer = dynamic_cast<LibraryDialogLayer *>(const_cast<QWidget *>(w)))
            return layer;
    return nullptr;
}

// Builds a parentless box that the caller passes to showLibraryDialog. The Ok button closes the
// dialog through closeLibraryDialogOf, which finds a layer only once the box sits inside one.
// Plain-text labels show markup in `text` literally, and the message takes the spare height with
// stretch 1.
QWidget *makeErrorAlert(const QString &text)
{
    const LightModeTheme theme = QuorvinTheme::of();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("KBErrorAlert"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#KBErrorAlert { background: %1; border-radius: 12px; }")
                           .arg(theme.alternate.name()));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Error"), box);
    title->setTextFormat(Qt::PlainText);
    QVTextStyle titleStyle = theme.titleLarge();
    titleStyle.applyTo(title);
    auto *message = new QLabel(text, box);
    message->setObjectName(QStringLiteral("KBErrorAlertText"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    theme.bodyMedium().applyTo(message);
    auto *ok = new QPushButton(QStringLiteral("Ok"), box);
    ok->setObjectName(QStringLiteral("KBErrorAlertOk"));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setFlat(true);
    ok->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 12px; }")
                          .arg(theme.primary.name()));
    QObject::connect(ok, &QPushButton::clicked, box, [box] { closeLibraryDialogOf(box); });
    layout->addWidget(title);
    layout->addWidget(message, 1);
    layout->addWidget(ok, 0, Qt::AlignRight);
    return box;
}

} // namespace

// A null context takes ownership of `content` anyway: it is deleted, `done` runs synchronously,
// and the call returns null. Otherwise the context owns the layer through parenting, so the result
// of new is not kept.
QWidget *showLibraryDialog(QWidget *context, QWidget *content, QSize size, double cornerRadius,
                           std::function<void()> done)
{
    if (!context) {
        delete content;
        if (done)
            done();
        return nullptr;
    }
    new LibraryDialogLayer(context, content, size, cornerRadius, std::move(done));
    return content;
}

// Returns true even when the layer was already closing, since closeLayer then does nothing.
bool closeLibraryDialogOf(const QWidget *inside)
{
    LibraryDialogLayer *layer = layerOf(inside);
    if (!layer)
        return false;
    layer->closeLayer();
    return true;
}

// The search is recursive by object name, and dynamic_cast skips any other widget with that name.
// Hidden layers, which includes closing ones, and layers whose content was deleted are left out.
QList<QWidget *> openLibraryDialogs(const QWidget *window)
{
    QList<QWidget *> out;
    if (!window)
        return out;
    for (QWidget *child : window->findChildren<QWidget *>(QStringLiteral("LibraryDialogLayer")))
        if (auto *layer = dynamic_cast<LibraryDialogLayer *>(child); layer && layer->isVisible() && layer->content())
            out.append(layer->content());
    return out;
}

// The 12 px corner radius matches the alert's stylesheet radius. With a null context the alert is
// still built and then deleted by showLibraryDialog.
void showKBErrorAlert(QWidget *context, const QString &text, std::function<void()> done)
{
    if (passToLibraryNoticeObserver(LibraryNotice::ErrorAlert, text, done))
        return;
    showLibraryDialog(context, makeErrorAlert(text), QSize(360, 200), 12, std::move(done));
}

// The snack bar attaches to the top-level window of `context`. Bars that are direct children of
// that window are removed first, so only the newest one stays. The bar spans the full width at the
// bottom, with its height taken from sizeHint including the 14 px top and bottom margins. The
// timer uses the bar as context, so it is dropped if a newer bar deletes this one first.
void showLibrarySnackBar(QWidget *context, const QString &text, int durationMs, const QColor &background,
                         const QColor &textColor)
{
    if (passToLibraryNoticeObserver(LibraryNotice::SnackBar, text))
        return;
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return;
    for (QLabel *old : window->findChildren<QLabel *>(QStringLiteral("LibrarySnackBar"), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    auto *bar = new QLabel(text, window);
    bar->setObjectName(QStringLiteral("LibrarySnackBar"));
    bar->setTextFormat(Qt::PlainText);
    bar->setContentsMargins(16, 14, 16, 14);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, textColor);
    bar->setPalette(palette);
    bar->setFont(QuorvinTheme::of().bodyMedium().font());
    bar->setGeometry(0, window->height() - bar->sizeHint().height(), window->width(), bar->sizeHint().height());
    bar->show();
    bar->raise();
    QTimer::singleShot(durationMs, bar, &QObject::deleteLater);
}

// Passing an empty function clears the observer and restores normal display.
void setLibraryNoticeObserverForTesting(LibraryNoticeObserver o)
{
    observer() = std::move(o);
}

// The observer is called before `done`, and both run synchronously.
bool passToLibraryNoticeObserver(LibraryNotice kind, const QString &text, const std::function<void()> &done)
{
    if (!observer())
        return false;
    observer()(kind, text);
    if (done)
        done();
    return true;
}

} // namespace knowledge_base_oijrvm

/*
 * Builds a title-bar row: a stretching drag area, then a bottom-aligned box holding the minimise,
 * maximise-or-restore and close buttons, optionally on a filled background. initState must run
 * before buttons(), because the buttons take the colour sets when they are made. The middle
 * button's glyph follows the window state. It is refreshed after its own click, on each show, and
 * on every WindowStateChange of the top-level window the bar filters; that window is looked up
 * again on each show.
 */
#include "launcher/custom_code/widgets/windows_buttons_bar.h"

#include "launcher/custom_code/widgets/window_drag_area.h"
#include "qv_theme/quorvin_theme.h"

#include <QEvent>
#include <QHBoxLayout>

WindowsButtonsBar::WindowsButtonsBar(QColor accentColor, std::optional<QColor> backgroundColor, QWidget *parent)
    : QWidget(parent), m_accentColor(accentColor), m_backgroundColor(backgroundColor)
{
    setObjectName(QStringLiteral("windowsButtonsBar"));
    setFixedHeight(kHeight);
    initState();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 1, 0);
    row->setSpacing(0);
    m_dragArea = new WindowDragArea(this);
    row->addWidget(m_dragArea, 1);

    m_buttonsBox = new QWidget(this);
    if (m_backgroundColor) {
        // A plain QWidget paints its palette's Window colour only with autoFillBackground set;
        // without a colour the box stays transparent.
        m_buttonsBox->setAutoFillBackground(true);
        QPalette palette = m_buttonsBox->palette();
        palette.setColor(QPalette::Window, *m_backgroundColor);
        m_buttonsBox->setPalette(palette);
    }
    row->addWidget(m_buttonsBox, 0, Qt::AlignBottom);
    buttons();
}

void WindowsButtonsBar::initState()
{
    const LightModeTheme theme = QuorvinTheme::of(this);
    const QColor transparent(Qt::transparent);
    QColor faintWhite(theme.info);
    faintWhite.setAlphaF(0.1f);
    // In field order (normal, over, down, then the same for icons): the hover fill is theme.info
    // at 10% alpha, the pressed fill is transparent, and the resting icon has the accent colour.
    m_buttonColors = {transparent, faintWhite, transparent, m_accentColor, theme.info, theme.windowButtonPressed};
    // Differs from the other buttons only in hover, where the background takes the accent colour.
    m_closeButtonColors = {transparent, m_accentColor, transparent, m_accentColor, theme.info,
                           theme.windowButtonPressed};
}

void WindowsButtonsBar::buttons()
{
    auto *row = new QHBoxLayout(m_buttonsBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_minimize = new WindowButton(WindowButton::Kind::Minimize, m_buttonColors, m_buttonsBox);
    m_minimize->setObjectName(QStringLiteral("minimizeButton"));
    m_maximizeOrRestore = new WindowButton(WindowButton::Kind::Maximize, m_buttonColors, m_buttonsBox);
    m_maximizeOrRestore->setObjectName(QStringLiteral("maximizeOrRestoreButton"));
    m_close = new WindowButton(WindowButton::Kind::Close, m_closeButtonColors, m_buttonsBox);
    m_close->setObjectName(QStringLiteral("closeButton"));
    row->addWidget(m_minimize);
    row->addWidget(m_maximizeOrRestore);
    row->addWidget(m_close);

    connect(m_minimize, &QAbstractButton::clicked, this, [this] { window()->showMinimized(); });
    connect(m_maximizeOrRestore, &QAbstractButton::clicked, this, [this] { maximizeOrRestore(); });
    // Closing the main window ends the launcher; the tray's "Hide" is the way to keep it running.
    connect(m_close, &QAbstractButton::clicked, this, [this] { window()->close(); });
    // window() may not yet be the final top-level here; showEvent sets the glyph again once the
    // bar is shown.
    refreshMiddleButton();
}

void WindowsButtonsBar::maximizeOrRestore()
{
    WindowDragArea::toggleMaximized(this);
    refreshMiddleButton();
}

void WindowsButtonsBar::showEvent(QShowEvent *event)
{
    followWindow();
    refreshMiddleButton();
    QWidget::showEvent(event);
}

// The page may be built before it is placed into the main window, so the
// window to follow is looked up once the bar is shown.
void WindowsButtonsBar::followWindow()
{
    QWidget *top = window();
    // The same window is already filtered. Otherwise the old one is released first, so the bar
    // never reacts to two windows.
    if (top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);
}

bool WindowsButtonsBar::eventFilter(QObject *watched, QEvent *event)
{
    // Also catches state changes the buttons did not make, such as a double-click on the drag area
    // or one done by the window manager.
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        refreshMiddleButton();
    return QWidget::eventFilter(watched, event);
}

void WindowsButtonsBar::refreshMiddleButton()
{
    // setKind repaints only when the kind actually changes.
    m_maximizeOrRestore->setKind(window()->isMaximized() ? WindowButton::Kind::Restore
                                                         : WindowButton::Kind::Maximize);
}

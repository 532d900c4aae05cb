/*
 * Builds the tray menu first, one action per callback, and adds an icon only where the desktop
 * offers a tray, so the actions exist and can be found with action() either way. Activations are
 * turned into event names, logged, and dispatched by name: a click runs the show callback, and a
 * right click pops the menu up at the cursor only when there is no icon.
 */
#include "launcher/custom_code/desktop/system_tray.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

SystemTray::SystemTray(const QIcon &icon, Actions actions, QObject *parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>()), m_actions(std::move(actions))
{
    // The triggered handler runs the callback only when it is set, so an empty std::function in
    // Actions leaves a menu entry that does nothing instead of throwing std::bad_function_call.
    auto add = [this](const QString &text, const std::function<void()> &run) {
        QAction *action = m_menu->addAction(text);
        connect(action, &QAction::triggered, this, [run] {
            if (run)
                run();
        });
    };
    add(QStringLiteral("Show"), m_actions.show);
    add(QStringLiteral("Hide"), m_actions.hide);
    add(QStringLiteral("Check updates"), m_actions.checkUpdates);
    add(QStringLiteral("Exit"), m_actions.exit);

    // Returning here leaves m_icon null; the menu stays alive in m_menu, so handleActivation and
    // action() still work without a tray.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qWarning().noquote() << "No system tray on this desktop; the launcher runs without a tray icon";
        return;
    }
    m_icon = new QSystemTrayIcon(icon, this);
    // The tray's title is the application's display name; no tooltip is set.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, &SystemTray::handleActivation);
    m_icon->show();
}

SystemTray::~SystemTray() = default;

// Matches the displayed text exactly and returns the first hit, e.g. action("Exit"); null when no
// entry has that text.
QAction *SystemTray::action(const QString &text) const
{
    for (QAction *action : m_menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QString SystemTray::eventName(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return QStringLiteral("click");
    case QSystemTrayIcon::Context:
        return QStringLiteral("right-click");
    case QSystemTrayIcon::DoubleClick:
        return QStringLiteral("double-click");
    case QSystemTrayIcon::MiddleClick:
        return QStringLiteral("middle-click");
    default:
        return QStringLiteral("unknown");
    }
}

void SystemTray::handleActivation(QSystemTrayIcon::ActivationReason reason)
{
    const QString name = eventName(reason);
    qInfo().noquote() << QStringLiteral("eventName: ") + name;
    // Dispatch compares the same names that were just logged, so the log line and the action taken
    // always agree.
    if (name == QLatin1String("click")) {
        if (m_actions.show)
            m_actions.show();
    } else if (name == QLatin1String("right-click") && !m_icon) {
        m_menu->popup(QCursor::pos());
    }
    // With an icon, the tray pops the context menu up by itself on a right click.
}

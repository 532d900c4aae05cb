#pragma once
// The launcher's tray icon and its menu. The menu is built even where the
// desktop has no tray, so its actions exist (and can be driven) either way.
#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

class QMenu;
class QAction;

class SystemTray : public QObject
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> show;
        std::function<void()> hide;
        std::function<void()> checkUpdates;
        std::function<void()> exit;
    };

    SystemTray(const QIcon &icon, Actions actions, QObject *parent = nullptr);
    ~SystemTray() override;

    QMenu *menu() const { return m_menu.get(); }
    QAction *action(const QString &text) const;
    // Null where the desktop has no tray.
    QSystemTrayIcon *icon() const { return m_icon; }

    // "click", "right-click", ... as printed after "eventName: ".
    static QString eventName(QSystemTrayIcon::ActivationReason reason);
    void handleActivation(QSystemTrayIcon::ActivationReason reason);

private:
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_icon = nullptr;
    Actions m_actions;
};

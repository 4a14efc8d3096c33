#pragma once

#include <QIcon>
#include <QObject>

#include <functional>
#include <memory>

class AccessibilityTrust;
class QMenu;
class QSystemTrayIcon;

// varnok's icon in the panel's tray and its menu, which is the application's menu on desktops without a
// global menu bar. The menu is rebuilt each time it is about to show, so the auto-paste warning appears
// exactly while varnok cannot type into other applications.
class StatusMenu : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> grantPermission;
        std::function<void()> toggleDrawer;
        std::function<void()> openSettings;
        std::function<void()> about;
        std::function<void()> quit;
        // The drawer's shortcut as the menu names it ("Shift+Super+V"), read each time the menu opens.
        std::function<QString()> shortcutText;
    };

    static inline const QString warningText =
        QStringLiteral("⚠️ Auto-Paste Unavailable — Privacy Settings...");
    static inline const QString statusText = QStringLiteral("varnok — Active");
    static QString toggleText(const QString& shortcut);
    static inline const QString settingsText = QStringLiteral("Settings...");
    static inline const QString aboutText = QStringLiteral("About varnok");
    static inline const QString quitText = QStringLiteral("Quit varnok");

    StatusMenu(AccessibilityTrust& trust, Actions actions, QObject* parent = nullptr);
    ~StatusMenu() override;

    // Shows the icon in the tray, when the desktop has one.
    void show(const QIcon& icon);
    QMenu* menu() const { return m_menu.get(); }
    QSystemTrayIcon* trayIcon() const { return m_tray.get(); }
    // A message from the tray icon; false when there is no tray that shows messages.
    bool showMessage(const QString& title, const QString& body);
    // Builds the items for the current state.
    void rebuild();

private:
    AccessibilityTrust& m_trust;
    Actions m_actions;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
};

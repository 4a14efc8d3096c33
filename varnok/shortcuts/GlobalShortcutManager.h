#pragma once

#include "platform/HotKeyService.h"

#include <QObject>

#include <functional>

class AppSettings;
class NotificationCenter;

// The one system-wide shortcut: the drawer's. Registered from the settings, registered again whenever they
// announce a new shortcut, and handed to the main thread's event loop when pressed.
class GlobalShortcutManager : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 signature = 0x56524E4B; // 'VRNK'
    static constexpr HotKeyID hotKeyID{signature, 1};

    GlobalShortcutManager(HotKeyService& hotKeys, AppSettings& settings, NotificationCenter& notifications,
                          QObject* parent = nullptr);
    ~GlobalShortcutManager() override;

    static GlobalShortcutManager* shared();
    static void setShared(GlobalShortcutManager* manager);

    // Called on the main thread for each press; never from inside the platform's event dispatch.
    std::function<void()> onHotKeyTriggered;

    void start();
    void registerCurrentShortcut();
    void unregisterCurrentShortcut();
    bool isRegistered() const { return m_registered; }

private:
    void hotKeyPressed(HotKeyID id);

    HotKeyService& m_hotKeys;
    AppSettings& m_settings;
    NotificationCenter& m_notifications;
    bool m_registered = false;
    bool m_started = false;
};

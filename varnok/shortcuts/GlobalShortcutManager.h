#pragma once

#include "platform/HotKeyService.h"

#include <QObject>

#include <functional>

class AppSettings;

// The one system-wide shortcut: the drawer's. Registered from the settings, registered again whenever they
// announce a new shortcut, and handed to the main thread's event loop when pressed.
class GlobalShortcutManager : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 signature = 0x56524E4B; // 'VRNK'
    static constexpr HotKeyID hotKeyID{signature, 1};

    GlobalShortcutManager(HotKeyService& hotKeys, AppSettings& settings, QObject* parent = nullptr);
    ~GlobalShortcutManager() override;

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
    bool m_registered = false;
    bool m_started = false;
};

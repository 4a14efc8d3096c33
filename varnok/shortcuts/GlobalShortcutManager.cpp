#include "GlobalShortcutManager.h"

#include "keys/KeyCodes.h"
#include "settings/AppSettings.h"

GlobalShortcutManager::GlobalShortcutManager(HotKeyService& hotKeys, AppSettings& settings, QObject* parent)
    : QObject(parent)
    , m_hotKeys(hotKeys)
    , m_settings(settings)
{
    connect(&m_hotKeys, &HotKeyService::hotKeyPressed, this, &GlobalShortcutManager::hotKeyPressed);
}

GlobalShortcutManager::~GlobalShortcutManager()
{
    unregisterCurrentShortcut();
}

void GlobalShortcutManager::start()
{
    registerCurrentShortcut();
    if (m_started) {
        return;
    }
    m_started = true;
    connect(&m_settings, &AppSettings::drawerShortcutChosen, this,
            &GlobalShortcutManager::registerCurrentShortcut);
}

void GlobalShortcutManager::registerCurrentShortcut()
{
    unregisterCurrentShortcut();
    const auto key = KeyCodes::qtKey(m_settings.drawerShortcutKeyCode());
    if (!key) {
        return; // a key this keyboard does not have: nothing to register, as after a refused grab
    }
    const Qt::KeyboardModifiers modifiers =
        KeyCodes::qtModifiers(quint32(m_settings.drawerShortcutModifiers()));
    // A refusal (another application holds the combination) leaves no shortcut until the next change; the
    // setting keeps what the user chose.
    m_registered = m_hotKeys.registerHotKey(hotKeyID, *key, modifiers);
}

void GlobalShortcutManager::unregisterCurrentShortcut()
{
    if (m_registered) {
        m_hotKeys.unregisterHotKey(hotKeyID);
        m_registered = false;
    }
}

void GlobalShortcutManager::hotKeyPressed(HotKeyID id)
{
    if (id.signature != signature) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (onHotKeyTriggered) {
                onHotKeyTriggered();
            }
        },
        Qt::QueuedConnection);
}

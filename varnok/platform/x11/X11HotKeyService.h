#pragma once

#include "XcbHandles.h"
#include "platform/HotKeyService.h"

#include <QHash>
#include <QList>
#include <QSocketNotifier>

#include <memory>

#include <xcb/xcb_keysyms.h>

// Passive key grabs on the root window, on a connection of our own. Each combination is grabbed four times
// (with and without NumLock and CapsLock) so that the lock states do not matter; a grab another client
// already holds makes the whole registration fail.
class X11HotKeyService : public HotKeyService {
    Q_OBJECT
public:
    explicit X11HotKeyService(QObject* parent = nullptr);
    ~X11HotKeyService() override;

    bool registerHotKey(HotKeyID id, int key, Qt::KeyboardModifiers modifiers) override;
    void unregisterHotKey(HotKeyID id) override;

    // While suspended no combination is grabbed, so keystrokes that we post ourselves (a terminal's
    // Control+Shift+V may be our own shortcut too) reach the window in front instead of coming back to us.
    // The registrations stay and are grabbed again on resume. Calls nest.
    void suspendGrabs();
    void resumeGrabs();

private:
    struct Registration {
        HotKeyID id;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        QList<xcb_keycode_t> keycodes;
        quint16 mask = 0;
    };

    bool grab(Registration& registration);
    void ungrab(const Registration& registration);
    QList<quint16> lockVariants(quint16 mask) const;
    void processEvents();
    void keyboardRemapped();

    XcbConnection m_connection;
    std::unique_ptr<QSocketNotifier> m_notifier;
    xcb_key_symbols_t* m_symbols = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    quint16 m_numLock = 0;
    int m_suspensions = 0;
    QHash<quint32, Registration> m_registrations; // by id
    QHash<xcb_keycode_t, xcb_timestamp_t> m_lastRelease;
};

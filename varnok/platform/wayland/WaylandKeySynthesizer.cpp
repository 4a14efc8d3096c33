#include "WaylandKeySynthesizer.h"

#include "core/Logging.h"
#include "platform/xdg/Keysyms.h"
#include "virtual-keyboard-unstable-v1-client.h"

#include <QElapsedTimer>
#include <QObject>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

class WaylandKeyPoster : public QObject {
public:
    ~WaylandKeyPoster() override { disconnectDisplay(); }

    bool connectDisplay()
    {
        static const wl_registry_listener listener{&global, &globalRemove};
        m_display = wl_display_connect(nullptr);
        if (!m_display) {
            return false;
        }
        m_registry = wl_display_get_registry(m_display);
        wl_registry_add_listener(m_registry, &listener, this);
        wl_display_roundtrip(m_display);
        if (!m_manager || !m_seat || !makeKeymap()) {
            disconnectDisplay();
            return false;
        }
        m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_manager, m_seat);
        zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, m_keymapFd,
                                       uint32_t(m_keymapSize));
        // A compositor that refuses us ends the connection here.
        if (wl_display_roundtrip(m_display) < 0) {
            qCWarning(lcPlatform) << "keys: the compositor refused a virtual keyboard";
            disconnectDisplay();
            return false;
        }
        m_clock.start();
        return true;
    }

    void post(const QList<SyntheticKey>& keys, std::chrono::milliseconds interval)
    {
        if (!m_display) {
            return;
        }
        QList<xkb_keycode_t> codes;
        for (const SyntheticKey& key : keys) {
            const xkb_keycode_t code = keycodeFor(Keysyms::forQtKey(key.key));
            if (code == 0) {
                return; // a half-posted chord would be worse than none
            }
            codes.append(code);
        }
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const bool down = keys.at(i).down;
            // Wayland key codes are the evdev codes, 8 below xkb's.
            zwp_virtual_keyboard_v1_key(m_keyboard, uint32_t(m_clock.elapsed()), codes.at(i) - 8,
                                        down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                             : WL_KEYBOARD_KEY_STATE_RELEASED);
            xkb_state_update_key(m_state, codes.at(i), down ? XKB_KEY_DOWN : XKB_KEY_UP);
            zwp_virtual_keyboard_v1_modifiers(
                m_keyboard, xkb_state_serialize_mods(m_state, XKB_STATE_MODS_DEPRESSED),
                xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LATCHED),
                xkb_state_serialize_mods(m_state, XKB_STATE_MODS_LOCKED),
                xkb_state_serialize_layout(m_state, XKB_STATE_LAYOUT_EFFECTIVE));
            wl_display_roundtrip(m_display);
            std::this_thread::sleep_for(interval);
        }
    }

private:
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
    {
        auto* self = static_cast<WaylandKeyPoster*>(data);
        const QByteArray wanted(interface);
        if (wanted == "wl_seat" && !self->m_seat) {
            self->m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (wanted == zwp_virtual_keyboard_manager_v1_interface.name && !self->m_manager) {
            self->m_manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
        }
    }
    static void globalRemove(void*, wl_registry*, uint32_t) {}

    // The user's layout as xkb's defaults name it (XKB_DEFAULT_LAYOUT and the rest, else "us"), shared with
    // the compositor through a sealed memory file.
    bool makeKeymap()
    {
        m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        m_keymap =
            m_context ? xkb_keymap_new_from_names(m_context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
        if (!m_keymap) {
            qCWarning(lcPlatform) << "keys: no keymap could be made";
            return false;
        }
        m_state = xkb_state_new(m_keymap);
        char* text = xkb_keymap_get_as_string(m_keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        const size_t size = std::strlen(text) + 1;
        m_keymapFd = memfd_create("varnok-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        bool ok = m_keymapFd >= 0 && write(m_keymapFd, text, size) == ssize_t(size);
        std::free(text);
        if (!ok) {
            return false;
        }
        fcntl(m_keymapFd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
        m_keymapSize = size;
        return true;
    }

    // The first key that gives the keysym without a modifier, in the first layout.
    xkb_keycode_t keycodeFor(quint32 keysym) const
    {
        if (keysym == 0) {
            return 0;
        }
        for (xkb_keycode_t code = xkb_keymap_min_keycode(m_keymap); code <= xkb_keymap_max_keycode(m_keymap);
             ++code) {
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(m_keymap, code, 0, 0, &syms);
            for (int i = 0; i < count; ++i) {
                if (syms[i] == keysym) {
                    return code;
                }
            }
        }
        return 0;
    }

    void disconnectDisplay()
    {
        if (m_keyboard) {
            zwp_virtual_keyboard_v1_destroy(m_keyboard);
            m_keyboard = nullptr;
        }
        if (m_manager) {
            zwp_virtual_keyboard_manager_v1_destroy(m_manager);
            m_manager = nullptr;
        }
        if (m_seat) {
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_seat));
            m_seat = nullptr;
        }
        if (m_registry) {
            wl_registry_destroy(m_registry);
            m_registry = nullptr;
        }
        if (m_display) {
            wl_display_disconnect(m_display);
            m_display = nullptr;
        }
        if (m_keymapFd >= 0) {
            close(m_keymapFd);
            m_keymapFd = -1;
        }
        if (m_state) {
            xkb_state_unref(m_state);
            m_state = nullptr;
        }
        if (m_keymap) {
            xkb_keymap_unref(m_keymap);
            m_keymap = nullptr;
        }
        if (m_context) {
            xkb_context_unref(m_context);
            m_context = nullptr;
        }
    }

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    zwp_virtual_keyboard_manager_v1* m_manager = nullptr;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    int m_keymapFd = -1;
    size_t m_keymapSize = 0;
    QElapsedTimer m_clock;
};

WaylandKeySynthesizer::WaylandKeySynthesizer()
{
    m_poster = new WaylandKeyPoster;
    m_poster->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_poster, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("varnok-keys"));
    m_thread.start();
}

WaylandKeySynthesizer::~WaylandKeySynthesizer()
{
    m_thread.quit();
    m_thread.wait();
}

bool WaylandKeySynthesizer::start()
{
    bool connected = false;
    QMetaObject::invokeMethod(
        m_poster, [this, &connected] { connected = m_poster->connectDisplay(); },
        Qt::BlockingQueuedConnection);
    return connected;
}

void WaylandKeySynthesizer::post(const QList<SyntheticKey>& keys, std::chrono::milliseconds interval)
{
    QMetaObject::invokeMethod(
        m_poster,
        [this, keys, interval] {
            m_poster->post(keys, interval);
            ++m_finished;
        },
        Qt::QueuedConnection);
}

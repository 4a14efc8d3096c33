/*
 * Posts XTest key presses and releases from a worker thread with its own X connection. post() runs
 * the caller's before hook, then queues the key list to the poster. The poster resolves every key
 * to a keycode, waits for held modifiers to come up, and sends each event followed by a server
 * round trip and a pause. Afterwards the after hook runs on the receiver's thread and the finished
 * count goes up, also when nothing could be posted.
 */
#include "X11KeySynthesizer.h"

#include "X11KeyMap.h"
#include "XcbHandles.h"
#include "platform/xdg/Keysyms.h"

#include <QObject>

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <memory>
#include <thread>

class X11KeyPoster : public QObject {
public:
    X11KeyPoster()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        // On a failed connection the pointer is dropped, so every post returns at once, though it
        // still counts as finished.
        if (m_connection && xcb_connection_has_error(m_connection.get())) {
            m_connection.reset();
        }
    }

    ~X11KeyPoster() override
    {
        if (m_symbols) {
            xcb_key_symbols_free(m_symbols);
        }
    }

    void post(const QList<SyntheticKey>& keys, std::chrono::milliseconds interval)
    {
        xcb_connection_t* c = m_connection.get();
        if (!c) {
            return;
        }
        // The keyboard may have been remapped since the last paste.
        if (m_symbols) {
            xcb_key_symbols_free(m_symbols);
        }
        m_symbols = xcb_key_symbols_alloc(c);

        QList<xcb_keycode_t> codes;
        for (const SyntheticKey& key : keys) {
            // All keycodes are looked up before any event is sent.
            const xcb_keycode_t code = keycodeFor(key.key);
            if (code == 0) {
                return; // a half-posted chord would be worse than none
            }
            codes.append(code);
        }
        waitForModifierRelease();
        // Events go to the first screen's root window at the current server time.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const uint8_t type = keys.at(i).down ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
            xcb_test_fake_input(c, type, codes.at(i), XCB_CURRENT_TIME, root, 0, 0, 0);
            // Waits until the server has handled the event before pausing, so the interval
            // separates events as the server sees them, not as they leave the output buffer.
            sync();
            std::this_thread::sleep_for(interval);
        }
    }

private:
    xcb_keycode_t keycodeFor(int key)
    {
        // A Qt key without a keysym, or a keysym that no key carries in the current map, gives 0.
        const quint32 keysym = Keysyms::forQtKey(key);
        if (keysym == 0) {
            return 0;
        }
        XcbPtr<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(m_symbols, keysym));
        // When several keys carry the keysym, the first one listed is used.
        return codes ? codes.get()[0] : xcb_keycode_t(0);
    }

    void sync()
    {
        xcb_connection_t* c = m_connection.get();
        // The reply is discarded: it arrives only after the server has handled every earlier
        // request on this connection.
        XcbPtr<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    // A modifier the user still holds (Shift of Shift+Return, Control of Control+3) would merge with ours
    // into a different chord.
    void waitForModifierRelease()
    {
        xcb_connection_t* c = m_connection.get();
        XcbPtr<xcb_get_modifier_mapping_reply_t> mapping(
            xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
        if (!mapping) {
            return;
        }
        QList<xcb_keycode_t> modifierCodes;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
        // All 8 modifier rows are collected, lock keys included; zero entries are empty slots.
        for (int i = 0; i < 8 * mapping->keycodes_per_modifier; ++i) {
            if (codes[i] != 0) {
                modifierCodes.append(codes[i]);
            }
        }
        const auto deadline = std::chrono::steady_clock::now() + X11KeySynthesizer::modifierReleaseTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            XcbPtr<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
            // Without a keymap reply the keys are posted without waiting.
            if (!keymap) {
                return;
            }
            bool held = false;
            for (const xcb_keycode_t code : modifierCodes) {
                // The keymap reply is a 256-bit field with bit code%8 of byte code/8, so keycode
                // 50 is bit 2 of byte 6.
                held |= (keymap->keys[code / 8] >> (code % 8)) & 1;
            }
            if (!held) {
                return;
            }
            // Checks every 10 ms; once modifierReleaseTimeout has passed, the keys go out anyway.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    XcbConnection m_connection;
    xcb_key_symbols_t* m_symbols = nullptr;
};

X11KeySynthesizer::X11KeySynthesizer()
{
    // The poster has no parent, so it can move to the worker thread, and it is deleted once that
    // thread finishes.
    m_poster = new X11KeyPoster;
    m_poster->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_poster, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("varnok-keys"));
    m_thread.start();
}

X11KeySynthesizer::~X11KeySynthesizer()
{
    // Stops the worker's event loop and blocks until the worker thread has ended.
    m_thread.quit();
    m_thread.wait();
}

void X11KeySynthesizer::setAroundPosting(std::function<void()> before, std::function<void()> after)
{
    m_before = std::move(before);
    m_after = std::move(after);
}

void X11KeySynthesizer::post(const QList<SyntheticKey>& keys, std::chrono::milliseconds interval)
{
    // Runs on the caller's thread before the keys are even queued, so it has finished before the
    // worker sends anything.
    if (m_before) {
        m_before();
    }
    QMetaObject::invokeMethod(
        m_poster,
        [this, poster = m_poster, keys, interval] {
            // Runs on the worker thread; the queued call that follows hands control back to
            // m_receiver's thread for the after hook.
            poster->post(keys, interval);
            // The count moves only once `after` has run: whoever waits for it finds the shortcuts back.
            QMetaObject::invokeMethod(
                &m_receiver,
                [this] {
                    if (m_after) {
                        m_after();
                    }
                    ++m_finished;
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

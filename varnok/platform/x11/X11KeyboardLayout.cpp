// SPDX-License-Identifier: GPL-3.0-or-later
#include "X11KeyboardLayout.h"

#include "XcbHandles.h"

#include <xcb/xcb_keysyms.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace X11KeyboardLayout {
namespace {

// A dead key types nothing of its own; its cap shows the accent it adds.
QString deadKeyAccent(xcb_keysym_t keysym)
{
    switch (keysym) {
    case XKB_KEY_dead_grave:
        return QStringLiteral("`");
    case XKB_KEY_dead_acute:
        return QStringLiteral("´");
    case XKB_KEY_dead_circumflex:
        return QStringLiteral("^");
    case XKB_KEY_dead_tilde:
        return QStringLiteral("~");
    case XKB_KEY_dead_diaeresis:
        return QStringLiteral("¨");
    case XKB_KEY_dead_abovering:
        return QStringLiteral("°");
    case XKB_KEY_dead_cedilla:
        return QStringLiteral("¸");
    case XKB_KEY_dead_caron:
        return QStringLiteral("ˇ");
    default:
        return {};
    }
}

} // namespace

QHash<quint32, QString> labels(xcb_connection_t* c, const QList<quint32>& keys)
{
    QHash<quint32, QString> result;
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(c),
                                                                                &xcb_key_symbols_free);
    if (!symbols) {
        return result;
    }
    for (const quint32 key : keys) {
        if (key < 8 || key > 255) {
            continue;
        }
        const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols.get(), xcb_keycode_t(key), 0);
        if (keysym == XCB_NO_SYMBOL) {
            continue;
        }
        QString label = deadKeyAccent(keysym);
        if (label.isEmpty()) {
            const char32_t character = xkb_keysym_to_utf32(keysym);
            // Control characters and keys that type nothing keep the US layout's name.
            if (character < 0x20 || character == 0x7f) {
                continue;
            }
            label = QString::fromUcs4(&character, 1);
            // As on key caps: "Ü", but "ß" (whose upper case is two letters).
            if (const QString upper = label.toUpper(); upper.size() == label.size()) {
                label = upper;
            }
        }
        result.insert(key, label);
    }
    return result;
}

QHash<quint32, QString> labels(const QList<quint32>& keys)
{
    const XcbConnection connection = openDisplay();
    return connection ? labels(connection.get(), keys) : QHash<quint32, QString>();
}

} // namespace X11KeyboardLayout

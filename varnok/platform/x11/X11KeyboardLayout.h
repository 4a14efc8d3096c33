// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

#include <xcb/xcb.h>

// What the X server's current keyboard layout prints on the keys whose symbol depends on it.
namespace X11KeyboardLayout {

// For each physical key (X key code = kernel key number + 8), the symbol of its first level on the first
// layout, upper-cased; dead keys show their accent; keys that type nothing printable are left out. Empty
// without a display.
QHash<quint32, QString> labels(const QList<quint32>& keys);
QHash<quint32, QString> labels(xcb_connection_t* c, const QList<quint32>& keys);

} // namespace X11KeyboardLayout

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The terminal emulators varnok knows, by their desktop-file ids and the window classes of those that have
// none. They paste with Control+Shift+V rather than Control+V, and the ignore list suggests them: a terminal
// shows commands, tokens and keys. Ids compare without regard to case (window classes vary in it).
namespace TerminalApplications {
const QStringList& ids();
bool contains(const QString& applicationId);
} // namespace TerminalApplications

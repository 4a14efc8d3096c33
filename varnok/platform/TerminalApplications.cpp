// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalApplications.h"

// Returns the same list on every call, so callers may keep the reference.
const QStringList& TerminalApplications::ids()
{
    // Built once, on first use; C++ runs this initialization exactly once even with concurrent
    // first callers. Applications appear in several spellings, reverse-domain ids next to bare
    // names and window classes.
    static const QStringList list{
        QStringLiteral("org.gnome.Terminal"),
        QStringLiteral("gnome-terminal"),
        QStringLiteral("org.gnome.Console"),
        QStringLiteral("kgx"),
        QStringLiteral("org.kde.konsole"),
        QStringLiteral("konsole"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("org.xfce.terminal"),
        QStringLiteral("com.gexperts.Tilix"),
        QStringLiteral("tilix"),
        QStringLiteral("terminator"),
        QStringLiteral("kitty"),
        QStringLiteral("Alacritty"),
        QStringLiteral("org.alacritty.Alacritty"),
        QStringLiteral("com.alacritty.Alacritty"),
        QStringLiteral("xterm"),
        QStringLiteral("debian-xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("debian-uxterm"),
        QStringLiteral("foot"),
        QStringLiteral("footclient"),
        QStringLiteral("org.codeberg.dnkl.foot"),
        QStringLiteral("org.codeberg.dnkl.footclient"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("wezterm"),
        // The same applications' ids on the other system that shares profiles with this one.
        QStringLiteral("com.apple.Terminal"),
        QStringLiteral("com.googlecode.iterm2"),
    };
    return list;
}

bool TerminalApplications::contains(const QString& applicationId)
{
    // An empty id never matches; otherwise this is a case-insensitive search for the whole id, so
    // "Kitty" matches "kitty" while a part such as "term" matches nothing.
    return !applicationId.isEmpty() && ids().contains(applicationId, Qt::CaseInsensitive);
}

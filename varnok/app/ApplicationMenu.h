// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

#include <functional>

class QMenu;
class QObject;

// The menus an application shows where the desktop has a menu bar for it: varnok, Edit and Window.
namespace ApplicationMenu {
struct Actions {
    std::function<void()> about;
    std::function<void()> settings;
    std::function<void()> hide;
    std::function<void()> showAll;
    std::function<void()> quit;
};
// The three menus, owned by the caller; their actions run in `context`.
QList<QMenu*> build(QObject* context, const Actions& actions);
} // namespace ApplicationMenu

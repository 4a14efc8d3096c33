// SPDX-License-Identifier: GPL-3.0-or-later
#include "ApplicationMenu.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

// The three menus are created without a parent, so the caller must delete them. Connecting through
// `context` stops the actions once `context` is destroyed.
QList<QMenu*> ApplicationMenu::build(QObject* context, const Actions& actions)
{
    // An empty key sequence leaves the item without a shortcut. `auto&&` accepts both the
    // std::function members of Actions and plain lambdas.
    const auto add = [context](QMenu* menu, const QString& text, const QKeySequence& keys, auto&& action) {
        QAction* item = menu->addAction(text);
        item->setShortcut(keys);
        QObject::connect(item, &QAction::triggered, context, action);
        return item;
    };
    // Sends a standard editing key to whatever has the keyboard focus in our window.
    const auto sendKey = [](QKeySequence::StandardKey standard) {
        // At trigger time it sends the first binding of the standard key on this platform, e.g.
        // Ctrl+C for Copy.
        return [standard] {
            const QKeyCombination combination = QKeySequence(standard)[0];
            // With no focus object nothing is sent. A press and then a release give the target a
            // whole keystroke.
            if (QObject* target = QGuiApplication::focusObject()) {
                QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
                QCoreApplication::sendEvent(target, &press);
                QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
                QCoreApplication::sendEvent(target, &release);
            }
        };
    };

    auto* app = new QMenu(QStringLiteral("varnok"));
    add(app, QStringLiteral("About varnok"), {}, actions.about);
    app->addSeparator();
    add(app, QStringLiteral("Settings..."), QKeySequence(Qt::CTRL | Qt::Key_Comma), actions.settings);
    app->addSeparator();
    // Linux desktops offer no services to other applications' menus; the submenu stays empty.
    app->addMenu(QStringLiteral("Services"))->setEnabled(false);
    app->addSeparator();
    add(app, QStringLiteral("Hide varnok"), QKeySequence(Qt::CTRL | Qt::Key_H), actions.hide);
    add(app, QStringLiteral("Hide Others"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H), [] {
        // X11 gives an application no say over other applications' windows.
    });
    add(app, QStringLiteral("Show All"), {}, actions.showAll);
    app->addSeparator();
    add(app, QStringLiteral("Quit varnok"), QKeySequence(Qt::CTRL | Qt::Key_Q), actions.quit);

    auto* edit = new QMenu(QStringLiteral("Edit"));
    add(edit, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), sendKey(QKeySequence::Undo));
    add(edit, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
        sendKey(QKeySequence::Redo));
    edit->addSeparator();
    add(edit, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), sendKey(QKeySequence::Cut));
    add(edit, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), sendKey(QKeySequence::Copy));
    add(edit, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), sendKey(QKeySequence::Paste));
    add(edit, QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A),
        sendKey(QKeySequence::SelectAll));

    // QApplication::activeWindow() yields only a widget window. When none is active, Close Window,
    // Minimize and Zoom do nothing.
    auto* window = new QMenu(QStringLiteral("Window"));
    add(window, QStringLiteral("Close Window"), QKeySequence(Qt::CTRL | Qt::Key_W), [] {
        if (QWidget* active = QApplication::activeWindow()) {
            active->close();
        }
    });
    add(window, QStringLiteral("Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M), [] {
        if (QWidget* active = QApplication::activeWindow()) {
            active->showMinimized();
        }
    });
    add(window, QStringLiteral("Zoom"), {}, [] {
        if (QWidget* active = QApplication::activeWindow()) {
            // Zoom toggles between maximized and normal size.
            active->isMaximized() ? active->showNormal() : active->showMaximized();
        }
    });
    // The menus are returned in display order: varnok, Edit, Window.
    return {app, edit, window};
}

/*
 * Owns the menu and creates the tray icon on first show. The menu is cleared and filled again from
 * the Actions callbacks each time it is about to show, so the permission warning and the shortcut
 * label follow the current state.
 */
#include "StatusMenu.h"

#include "core/Logging.h"
#include "keys/KeyCodes.h"
#include "platform/AccessibilityTrust.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

QString StatusMenu::toggleText(const QString& shortcut)
{
    return QStringLiteral("Toggle Deck (%1)").arg(shortcut);
}

StatusMenu::StatusMenu(AccessibilityTrust& trust, Actions actions, QObject* parent)
    : QObject(parent)
    , m_trust(trust)
    , m_actions(std::move(actions))
    , m_menu(std::make_unique<QMenu>())
{
    connect(m_menu.get(), &QMenu::aboutToShow, this, &StatusMenu::rebuild);
    // Builds the items once up front, so menu() has items before it is ever shown.
    rebuild();
}

StatusMenu::~StatusMenu() = default;

void StatusMenu::show(const QIcon& icon)
{
    // The icon is created once. Later calls only swap its image and show it again.
    if (!m_tray) {
        m_tray = std::make_unique<QSystemTrayIcon>(icon);
        m_tray->setToolTip(QStringLiteral("varnok"));
        // m_tray is declared after m_menu, so it is destroyed first and never points at a deleted
        // menu.
        m_tray->setContextMenu(m_menu.get());
        // A click opens the menu as a right click does.
        connect(m_tray.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    qCDebug(lcApp) << "tray icon activated:" << reason;
                    if (reason == QSystemTrayIcon::Trigger) {
                        m_menu->popup(QCursor::pos());
                    }
                });
    }
    m_tray->setIcon(icon);
    m_tray->show();
}

bool StatusMenu::showMessage(const QString& title, const QString& body)
{
    // Any missing piece returns false without trying to show anything: no icon yet, an icon that
    // is hidden, no tray on the desktop, or a tray without messages.
    if (!m_tray || !m_tray->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable() ||
        !QSystemTrayIcon::supportsMessages()) {
        return false;
    }
    // The message is asked to stay 15000 ms, with the tray's current icon.
    m_tray->showMessage(title, body, m_tray->icon(), 15000);
    return true;
}

void StatusMenu::rebuild()
{
    m_menu->clear();
    // Each callback is wrapped so that an empty std::function in Actions gives an item that does
    // nothing, instead of throwing bad_function_call.
    const auto run = [](const std::function<void()>& action) {
        return [action] {
            if (action) {
                action();
            }
        };
    };
    if (!m_trust.isTrusted()) {
        m_menu->addAction(warningText, this, run(m_actions.grantPermission));
        m_menu->addSeparator();
    }
    m_menu->addAction(statusText)->setEnabled(false);
    m_menu->addSeparator();
    // The shortcut that is recorded now, not the one varnok started with.
    const QString shortcut =
        m_actions.shortcutText
            ? m_actions.shortcutText()
            : KeyCodes::shortcutText(KeyCodes::shiftMask | KeyCodes::controlMask, KeyCodes::v);
    m_menu->addAction(toggleText(shortcut), this, run(m_actions.toggleDrawer));
    m_menu->addAction(settingsText, this, run(m_actions.openSettings))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_menu->addSeparator();
    m_menu->addAction(aboutText, this, run(m_actions.about));
    m_menu->addAction(quitText, this, run(m_actions.quit))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

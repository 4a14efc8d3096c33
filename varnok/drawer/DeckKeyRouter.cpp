/*
 * Turns key presses into drawer commands in two steps: DrawerKeyCommand::forKey maps a key code,
 * modifiers and characters to a command, and route acts on it. Most commands are passed on as
 * notifications for whoever listens; Escape, the delete keys and typing change the deck's search
 * text directly through the deck's filters. focusSearch both calls the optional action and posts a
 * notification. route returns false for unmapped keys, and while a text field is being edited it
 * takes only Escape.
 */
#include "DeckKeyRouter.h"

#include "core/NotificationCenter.h"
#include "core/Notifications.h"
#include "deck/DeckCacheManager.h"
#include "keys/KeyCodes.h"

bool DeckKeyRouter::isTypedText(const QString& characters)
{
    if (characters.isEmpty()) {
        return false;
    }
    for (const char32_t c : characters.toUcs4()) {
        // Any one control character (below 32, DEL, or another Unicode control) makes the whole
        // string count as not typed.
        if (c < 32 || c == 127 || QChar::category(c) == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

QString DeckKeyRouter::withoutLastCharacter(const QString& text)
{
    // Works on code points so that a character made of a surrogate pair is removed whole; empty
    // text stays empty.
    const QList<uint> points = text.toUcs4();
    return points.isEmpty()
               ? QString()
               : QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size() - 1);
}

DeckKeyRouter::DeckKeyRouter(DeckCacheManager& deck, NotificationCenter& notifications, Actions actions)
    : m_deck(deck)
    , m_notifications(notifications)
    , m_actions(std::move(actions))
{
}

void DeckKeyRouter::focusSearch()
{
    if (m_actions.focusSearch) {
        m_actions.focusSearch();
    }
    m_notifications.post(Notifications::varnokFocusSearch);
}

std::optional<DrawerKeyCommand> DrawerKeyCommand::forKey(quint16 keyCode, quint32 modifiers,
                                                         const QString& characters)
{
    using Kind = DrawerKeyCommand::Kind;
    // With Command held only P, the digits and the arrows are the drawer's; the rest belong to the system.
    if (modifiers & KeyCodes::commandMask) {
        if (keyCode == KeyCodes::p) {
            return DrawerKeyCommand{Kind::togglePin};
        }
        if (const auto digit = KeyCodes::quickPasteDigit(keyCode)) {
            return DrawerKeyCommand{Kind::quickPaste, *digit};
        }
        // Command with an arrow falls through to the switch and moves just as the bare arrow does;
        // Command with any other key is left to the system.
        if (keyCode != KeyCodes::leftArrow && keyCode != KeyCodes::rightArrow) {
            return std::nullopt;
        }
    }
    switch (keyCode) {
    case KeyCodes::escape:
        return DrawerKeyCommand{Kind::escape};
    case KeyCodes::leftArrow:
        return DrawerKeyCommand{Kind::moveLeft};
    case KeyCodes::rightArrow:
        return DrawerKeyCommand{Kind::moveRight};
    case KeyCodes::returnKey:
        // Shift+Return pastes as plain text, Return alone pastes formatted.
        return DrawerKeyCommand{(modifiers & KeyCodes::shiftMask) ? Kind::pastePlain : Kind::paste};
    case KeyCodes::deleteKey:
    case KeyCodes::forwardDeleteKey: // Linux keyboards: Delete does what Backspace does
        return DrawerKeyCommand{Kind::deleteBackward};
    default:
        break;
    }
    // Reached only by keys the switch did not map; Shift is allowed, so capitals type, but Command
    // or Control stop the text.
    if (DeckKeyRouter::isTypedText(characters) &&
        !(modifiers & (KeyCodes::commandMask | KeyCodes::controlMask))) {
        return DrawerKeyCommand{Kind::type, 0, characters};
    }
    return std::nullopt;
}

bool DeckKeyRouter::route(quint16 keyCode, quint32 modifiers, const QString& characters, bool editingText)
{
    using Kind = DrawerKeyCommand::Kind;
    const std::optional<DrawerKeyCommand> command = DrawerKeyCommand::forKey(keyCode, modifiers, characters);
    // While editing text every command but Escape returns false, so the field keeps the key.
    if (!command || (editingText && command->kind != Kind::escape)) {
        return false;
    }
    // Read once before acting; the type case appends to this copy.
    const QString search = m_deck.filters().current().searchText;
    switch (command->kind) {
    case Kind::escape:
        // Escape clears a non-empty search first; only an Escape with an empty search hides the
        // drawer.
        if (!search.isEmpty()) {
            m_deck.filters().setSearchText(QString());
        } else if (m_actions.hide) {
            m_actions.hide();
        }
        break;
    case Kind::togglePin:
        m_notifications.post(Notifications::varnokTogglePin);
        break;
    case Kind::quickPaste:
        m_notifications.post(Notifications::varnokQuickPaste, command->digit);
        break;
    case Kind::moveLeft:
        m_notifications.post(Notifications::varnokNavigateLeft);
        break;
    case Kind::moveRight:
        m_notifications.post(Notifications::varnokNavigateRight);
        break;
    case Kind::paste:
        m_notifications.post(Notifications::varnokPasteFormatted);
        break;
    case Kind::pastePlain:
        m_notifications.post(Notifications::varnokPastePlain);
        break;
    case Kind::deleteBackward:
        // With search text, Delete trims its last character instead of deleting the selected clip.
        if (search.isEmpty()) {
            m_notifications.post(Notifications::varnokDeleteSelected);
        } else {
            m_deck.filters().setSearchText(withoutLastCharacter(search));
            focusSearch();
        }
        break;
    case Kind::type:
        m_deck.filters().setSearchText(search + command->text);
        focusSearch();
        break;
    }
    // True for every mapped command, even Escape when no hide action is set.
    return true;
}

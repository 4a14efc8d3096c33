#pragma once

#include <QString>

#include <functional>
#include <optional>

class DeckCacheManager;
class NotificationCenter;

// What a key press means in the drawer. One map, read by the key router and by the drawer's model alike.
struct DrawerKeyCommand {
    enum class Kind {
        escape,         // clear the search, or hide the drawer when there is none
        togglePin,      // Command+P
        quickPaste,     // Command+1 … Command+9: `digit`
        moveLeft,       // ←
        moveRight,      // →
        paste,          // Return
        pastePlain,     // Shift+Return
        deleteBackward, // Backspace or Delete: the search's last character, or the selected card when there
                        // is no search
        type,           // printable text without Command or Control: `text` goes into the search
    };
    Kind kind;
    int digit = 0;
    QString text;

    // Nothing for a key the drawer does not use.
    static std::optional<DrawerKeyCommand> forKey(quint16 keyCode, quint32 modifiers,
                                                  const QString& characters);
};

// The drawer panel's first look at every key press while it is shown: Escape, and the keys that become
// drawer commands, are taken here; the rest go on to the focused item.
class DeckKeyRouter {
public:
    struct Actions {
        std::function<void()> hide;        // slide the drawer away
        std::function<void()> focusSearch; // put the caret at the end of the search field
    };

    DeckKeyRouter(DeckCacheManager& deck, NotificationCenter& notifications, Actions actions);

    // Key text that may go into the search: not empty, and without control characters.
    static bool isTypedText(const QString& characters);
    // The text without its last character (not its last UTF-16 unit).
    static QString withoutLastCharacter(const QString& text);

    // True when the press was used and must go no further. `editingText`: a text field (the search field or
    // a form's field) has the focus and handles its own keys.
    bool route(quint16 keyCode, quint32 modifiers, const QString& characters, bool editingText);

private:
    void focusSearch();

    DeckCacheManager& m_deck;
    NotificationCenter& m_notifications;
    Actions m_actions;
};

import QtQuick
import Varnok.Theme
import Varnok.Drawer

// Emoji in colour, whatever the text font around them.
Text {
    font.family: DeckTheme.emojiFont
}

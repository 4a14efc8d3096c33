import QtQuick
import Varnok.Theme

// Text of the interface, in the interface font: the one place that font is named for views. Set
// `font.family` only for text in another font (code, emoji, symbols).
Text {
    font.family: DeckTheme.interfaceFont
}

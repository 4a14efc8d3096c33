import QtQuick
import Varnok.Theme

// The translucent material behind the drawer and the settings window. X11 desktops give no blur of what
// lies behind a window, so the material is the theme's translucent fill.
Rectangle {
    id: root

    property int material: DeckTheme.visualEffectMaterial
    property color tint: DeckTheme.drawerBackground

    color: tint
}

import QtQuick
import Varnok.Theme
import QtQuick.Controls.Basic
import Varnok.Drawer

// A menu in the drawer's theme; its submenus' rows are drawn by DeckMenuItem like every other row.
Menu {
    id: menu
    margins: 6
    padding: 5
    delegate: DeckMenuItem {}
    background: Rectangle {
        implicitWidth: 200
        radius: 8
        color: DeckTheme.popoverBackground
        border.color: DeckTheme.menuBorder
    }
}

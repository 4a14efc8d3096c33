import QtQuick
import Varnok.Theme
import QtQuick.Controls.Basic
import Varnok.Drawer

// A menu in the drawer's theme; its submenus' rows are drawn by DeckMenuItem like every other row.
// A menu that is not a submenu is made modal where it is declared: a click outside then closes it and does
// nothing else (it would paste the card under it).
Menu {
    id: menu
    dim: false
    margins: 6
    padding: 5
    delegate: DeckMenuItem {}
    // A menu taller than the room it has (many boards) scrolls, and its scroll bar stays in sight to say so.
    contentItem: ListView {
        objectName: "menuList"
        implicitHeight: contentHeight
        model: menu.contentModel
        interactive: contentHeight > height
        clip: true
        currentIndex: menu.currentIndex
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            objectName: "menuScrollBar"
            policy: parent.contentHeight > parent.height + 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }
    }
    background: Rectangle {
        implicitWidth: 200
        radius: 8
        color: DeckTheme.popoverBackground
        border.color: DeckTheme.menuBorder
    }
}

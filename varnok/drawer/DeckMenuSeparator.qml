import QtQuick
import Varnok.Theme
import QtQuick.Controls.Basic
import Varnok.Drawer

MenuSeparator {
    topPadding: 4
    bottomPadding: 4
    contentItem: Rectangle { implicitHeight: 1; color: DeckTheme.divider }
}

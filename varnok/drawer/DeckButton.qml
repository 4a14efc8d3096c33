import QtQuick
import Varnok.Theme
import QtQuick.Controls.Basic
import Varnok.Drawer

// A push button in the drawer's theme: plain (text only) or prominent (the accent colour behind it). A
// disabled one is visibly faded.
Button {
    id: button

    property bool prominent: false

    leftPadding: 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6
    opacity: enabled ? 1 : 0.45
    contentItem: Text {
        text: button.text
        font.family: DeckTheme.interfaceFont
        font.pixelSize: 12
        font.weight: button.prominent ? Font.DemiBold : Font.Medium
        color: button.prominent ? "white" : DeckTheme.textSecondary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 26
        radius: 6
        color: !button.prominent ? (button.hovered ? DeckTheme.capsuleBackground : "transparent")
             : button.down ? Qt.darker(DeckTheme.appleBlue, 1.15) : DeckTheme.appleBlue
    }
}

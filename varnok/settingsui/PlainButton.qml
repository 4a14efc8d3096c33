import QtQuick
import Varnok.Theme

// A push button in the two styles of the pages: bordered (the default) or prominent (filled in blue).
Rectangle {
    id: button

    property string text
    property bool prominent: false
    property real fontSize: 11
    property int fontWeight: Font.Medium
    signal clicked()

    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 10
    radius: 6
    color: prominent ? (tap.pressed ? Qt.darker(DeckTheme.appleBlue, 1.15) : DeckTheme.appleBlue)
                     : (DeckTheme.isLight ? (tap.pressed ? "#E2E2E6" : "white") : (tap.pressed ? Qt.rgba(1, 1, 1, 0.18) : Qt.rgba(1, 1, 1, 0.1)))
    border.width: prominent ? 0 : 1
    border.color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.15) : Qt.rgba(1, 1, 1, 0.15)
    ThemeText {
        id: label
        anchors.centerIn: parent
        text: button.text
        font.pixelSize: button.fontSize
        font.weight: button.fontWeight
        color: button.prominent ? "white" : DeckTheme.textPrimary
    }
    TapHandler { id: tap; onTapped: button.clicked() }
}

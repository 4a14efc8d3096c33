import QtQuick
import Varnok.Theme

// One key of a shortcut, drawn as a key cap.
Rectangle {
    property string name
    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 12
    radius: 8
    gradient: Gradient {
        GradientStop { position: 0; color: DeckTheme.isLight ? "white" : Qt.rgba(1, 1, 1, 0.14) }
        GradientStop { position: 1; color: DeckTheme.isLight ? "#F1F1F3" : Qt.rgba(1, 1, 1, 0.05) }
    }
    border.color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.12) : Qt.rgba(1, 1, 1, 0.18)
    Text {
        id: label
        objectName: "keycapName"
        anchors.centerIn: parent
        text: parent.name
        font.family: DeckTheme.monospacedFont
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: DeckTheme.textPrimary
    }
}

import QtQuick
import QtQuick.Controls.Basic
import Varnok.Theme

// The small switch of every on/off setting, tinted with the accent blue.
Switch {
    id: control
    padding: 0
    implicitWidth: 32
    implicitHeight: 18
    text: ""
    opacity: enabled ? 1 : 0.4
    indicator: Rectangle {
        implicitWidth: 32
        implicitHeight: 18
        radius: 9
        color: control.checked ? DeckTheme.appleBlue : (DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.12) : Qt.rgba(1, 1, 1, 0.18))
        Behavior on color { ColorAnimation { duration: 120 } }
        Rectangle {
            width: 14
            height: 14
            radius: 7
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: "white"
            border.color: Qt.rgba(0, 0, 0, 0.1)
            Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }
    }
    contentItem: Item {}
}

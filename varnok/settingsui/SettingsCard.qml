import QtQuick
import Varnok.Theme

// The rounded card that holds a group of settings.
Rectangle {
    default property alias content: inner.data
    property real padding: 16
    implicitHeight: inner.childrenRect.height + 2 * padding
    radius: 12
    color: DeckTheme.settingsCard
    border.color: DeckTheme.settingsCardBorder
    Item {
        id: inner
        anchors { fill: parent; margins: parent.padding }
    }
}

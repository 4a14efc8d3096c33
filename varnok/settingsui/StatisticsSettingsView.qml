import QtQuick
import Varnok.Theme
import Varnok.Settings

// The Statistics tab: three headline figures, insights and records, activity distribution.
Column {
    id: page

    property SettingsWindowViewModel viewModel
    readonly property StatisticsViewModel stats: viewModel ? viewModel.statistics : null

    spacing: 14

    component Divider: Rectangle { width: parent ? parent.width : 0; height: 1; color: DeckTheme.divider }
    component CardHeader: Rectangle {
        property string title
        property string note
        property bool noteBelow: false
        width: parent ? parent.width : 0
        height: headerColumn.implicitHeight + 20
        color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.02) : Qt.rgba(1, 1, 1, 0.015)
        radius: 12
        Column {
            id: headerColumn
            x: 14
            y: 10
            width: parent.width - 28
            Item {
                width: parent.width
                height: titleText.implicitHeight
                ThemeText { id: titleText; text: title; font.pixelSize: 12; font.weight: Font.DemiBold; color: DeckTheme.textPrimary }
                ThemeText { visible: !noteBelow; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: note; font.pixelSize: 10; color: DeckTheme.textTertiary }
            }
            ThemeText { visible: noteBelow; text: note; font.pixelSize: 10; color: DeckTheme.textTertiary }
        }
    }
    component Metric: SettingsCard {
        property string title
        property string value
        property string unit
        property color valueColor: DeckTheme.textPrimary
        property string subtitle
        padding: 12
        Column {
            width: parent.width
            spacing: 4
            ThemeText { text: title; font.pixelSize: 11; font.weight: Font.Medium; font.letterSpacing: 0.3; color: DeckTheme.textTertiary }
            Row {
                spacing: 4
                ThemeText { id: valueText; objectName: "metricValue"; text: value; font.pixelSize: 18; font.weight: Font.Bold; color: valueColor }
                ThemeText { visible: unit !== ""; anchors.baseline: valueText.baseline; text: unit; font.pixelSize: 12; color: DeckTheme.textTertiary }
            }
            ThemeText { width: parent.width; wrapMode: Text.WordWrap; text: subtitle; font.pixelSize: 10; color: DeckTheme.textTertiary }
        }
    }
    component ActivityRow: Item {
        property string title
        property string badge
        property color tint
        property string detail
        property string value
        property color valueColor
        width: parent ? parent.width : 0
        height: activityTexts.implicitHeight + 20
        Column {
            id: activityTexts
            x: 14
            y: 10
            spacing: 3
            Row {
                spacing: 6
                ThemeText { text: title; font.pixelSize: 12; font.weight: Font.Medium; color: DeckTheme.textPrimary }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: badgeText.implicitWidth + 12
                    height: badgeText.implicitHeight + 2
                    radius: height / 2
                    color: Qt.rgba(tint.r, tint.g, tint.b, 0.18)
                    border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.3)
                    ThemeText { id: badgeText; anchors.centerIn: parent; text: badge; font.pixelSize: 9; font.weight: Font.DemiBold; color: tint }
                }
            }
            ThemeText {
                objectName: "activityDetail"
                text: detail !== "" ? detail : "Telemetry warming up..."
                font.pixelSize: 11
                color: detail !== "" ? DeckTheme.textSecondary : DeckTheme.textTertiary
            }
        }
        ThemeText {
            objectName: "activityValue"
            anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
            text: value !== "" ? value : "—"
            font.pixelSize: 12
            font.weight: Font.Medium
            color: value !== "" ? valueColor : DeckTheme.textTertiary
        }
    }

    Row {
        id: metrics
        width: page.width
        spacing: 10
        readonly property real cardHeight: Math.max(m1.implicitHeight, m2.implicitHeight, m3.implicitHeight)
        Metric {
            id: m1
            width: (page.width - 20) / 3
            height: metrics.cardHeight
            title: "Active Duration"
            value: page.stats ? page.stats.daysOnDuty : ""
            subtitle: page.stats ? page.stats.activeSince : ""
        }
        Metric {
            id: m2
            width: (page.width - 20) / 3
            height: metrics.cardHeight
            title: "Total Clips Saved"
            value: page.stats ? page.stats.totalCopies : ""
            subtitle: "All copied items recorded"
        }
        Metric {
            id: m3
            width: (page.width - 20) / 3
            height: metrics.cardHeight
            title: "Clips Reused"
            value: page.stats ? page.stats.totalPastes : ""
            unit: "pastes"
            valueColor: DeckTheme.appleBlue
            subtitle: "Restored from varnok drawer"
        }
    }

    SettingsCard {
        width: page.width
        padding: 0
        Column {
            width: parent.width
            CardHeader { title: "Insights & Records"; note: "Realtime Index" }
            Divider {}
            Column {
                x: 14
                width: parent.width - 28
                topPadding: 10
                bottomPadding: 10
                spacing: 8
                Item {
                    width: parent.width
                    height: 16
                    ThemeText { text: "Top Source Application"; font.pixelSize: 12; font.weight: Font.Medium; color: DeckTheme.textPrimary }
                    Text {
                        objectName: "topSource"
                        anchors.right: parent.right
                        readonly property bool known: page.stats && page.stats.topSource !== ""
                        text: known ? page.stats.topSource : "Scanning sources..."
                        font.family: known ? DeckTheme.monospacedFont : DeckTheme.interfaceFont
                        font.pixelSize: 11
                        font.weight: known ? Font.Medium : Font.Normal
                        color: known ? DeckTheme.textSecondary : DeckTheme.textTertiary
                    }
                }
                Rectangle {
                    id: bar
                    objectName: "shareBar"
                    width: parent.width
                    height: 8
                    radius: 4
                    color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.08) : Qt.rgba(1, 1, 1, 0.1)
                    Row {
                        Repeater {
                            model: page.stats ? page.stats.shares : []
                            Rectangle {
                                required property var modelData
                                objectName: "shareSegment"
                                width: page.stats.segmentWidth(modelData.percentage, bar.width)
                                height: 8
                                radius: 4
                                color: modelData.color
                            }
                        }
                    }
                }
                Row {
                    visible: page.stats && page.stats.shares.length > 0
                    spacing: 12
                    Repeater {
                        model: page.stats ? page.stats.shares : []
                        Row {
                            required property var modelData
                            spacing: 4
                            Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 6; height: 6; radius: 3; color: modelData.color }
                            ThemeText { text: modelData.text; font.pixelSize: 10; color: DeckTheme.textTertiary }
                        }
                    }
                }
            }
            Divider {}
            Item {
                width: parent.width
                height: recordTexts.implicitHeight + 20
                Column {
                    id: recordTexts
                    x: 14
                    y: 10
                    spacing: 3
                    ThemeText { text: "Largest Single Item Record"; font.pixelSize: 12; font.weight: Font.Medium; color: DeckTheme.textPrimary }
                    ThemeText { objectName: "recordLine"; text: page.stats ? page.stats.recordLine : ""; font.pixelSize: 11; color: DeckTheme.textSecondary }
                }
                Rectangle {
                    anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                    width: sizeText.implicitWidth + 16
                    height: sizeText.implicitHeight + 4
                    radius: 4
                    color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.06) : Qt.rgba(1, 1, 1, 0.1)
                    border.color: DeckTheme.divider
                    ThemeText { id: sizeText; anchors.centerIn: parent; text: page.stats ? page.stats.recordSize : ""; font.pixelSize: 11; font.weight: Font.DemiBold; color: DeckTheme.textPrimary }
                }
            }
        }
    }

    SettingsCard {
        width: page.width
        padding: 0
        Column {
            width: parent.width
            CardHeader { title: "Activity Distribution"; note: "Recurring 24h & Weekly Analysis"; noteBelow: true }
            Divider {}
            ActivityRow {
                title: "Peak Copy Activity"
                badge: "Highest Window"
                tint: DeckTheme.appleOrange
                detail: page.stats ? page.stats.peakDetail : ""
                value: page.stats ? page.stats.peakValue : ""
                valueColor: DeckTheme.appleOrange
            }
            Divider {}
            ActivityRow {
                title: "Quiet Activity Window"
                badge: "Lowest Non-Zero"
                tint: DeckTheme.appleBlue
                detail: page.stats ? page.stats.quietDetail : ""
                value: page.stats ? page.stats.quietValue : ""
                valueColor: DeckTheme.textSecondary
            }
        }
    }

    Rectangle {
        width: page.width
        height: noteRow.implicitHeight + 20
        radius: 8
        color: DeckTheme.isLight ? Qt.rgba(0, 0, 0, 0.02) : Qt.rgba(1, 1, 1, 0.02)
        border.color: DeckTheme.divider
        Row {
            id: noteRow
            x: 14
            y: 10
            spacing: 8
            Text { text: DeckTheme.symbol("checkmark"); font.family: DeckTheme.symbolFont; font.pixelSize: 12; color: DeckTheme.appleGreen; anchors.verticalCenter: parent.verticalCenter }
            ThemeText { text: "All analytics are computed and stored 100% on-device for your privacy."; font.pixelSize: 11; color: DeckTheme.textTertiary }
        }
    }
}

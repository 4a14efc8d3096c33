#pragma once

#include <QString>

// The names through which parts that do not know each other talk: the drawer's key commands, from the key
// router to the drawer's model, and the settings window's tab. A change of a setting is a signal of
// AppSettings, never a name here.
namespace Notifications {
inline const QString varnokFocusSearch = QStringLiteral("varnok.focusSearch");
inline const QString varnokNavigateLeft = QStringLiteral("varnok.navigateLeft");
inline const QString varnokNavigateRight = QStringLiteral("varnok.navigateRight");
inline const QString varnokPasteFormatted = QStringLiteral("varnok.pasteFormatted");
inline const QString varnokPastePlain = QStringLiteral("varnok.pastePlain");
inline const QString varnokDeleteSelected = QStringLiteral("varnok.deleteSelected");
inline const QString varnokTogglePin = QStringLiteral("varnok.togglePin");
inline const QString varnokQuickPaste = QStringLiteral("varnok.quickPaste");
inline const QString varnokSwitchSettingsTab = QStringLiteral("varnok.switchSettingsTab");
} // namespace Notifications

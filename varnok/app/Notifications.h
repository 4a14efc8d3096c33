/*
 * Gathers the names that senders and listeners both use. A listener matches only the exact string,
 * so both sides refer to these constants rather than retyping the text. Being inline, each
 * constant is one object shared by every file that includes this header.
 */
#pragma once

#include <QString>

// The names through which parts that do not know each other talk.
namespace Notifications {
inline const QString varnokStealthModeChanged = QStringLiteral("varnok.stealthModeChanged");
inline const QString varnokShortcutChanged = QStringLiteral("varnok.shortcutChanged");
inline const QString varnokHistoryRetentionChanged = QStringLiteral("varnok.historyRetentionChanged");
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

#pragma once

#include "AppThemeMode.h"
#include "HistoryRetentionPeriod.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class AccessibilityTrust;
class LoginItemService;
class UserDefaults;

namespace SettingsKeys {
inline const QString openAtLogin = QStringLiteral("varnok.openAtLogin");
inline const QString soundEffectsEnabled = QStringLiteral("varnok.soundEffectsEnabled");
inline const QString themeMode = QStringLiteral("varnok.themeMode");
inline const QString historyRetention = QStringLiteral("varnok.historyRetention");
inline const QString hideDuringScreenSharing = QStringLiteral("varnok.hideDuringScreenSharing");
inline const QString showImagePreviews = QStringLiteral("varnok.showImagePreviews");
inline const QString fetchWebsiteMetadata = QStringLiteral("varnok.fetchWebsiteMetadata");
inline const QString sendAnonymousAnalytics = QStringLiteral("varnok.sendAnonymousAnalytics");
inline const QString automaticallyCheckForUpdates = QStringLiteral("varnok.automaticallyCheckForUpdates");
inline const QString lastUpdateCheckDate = QStringLiteral("varnok.lastUpdateCheckDate");
inline const QString ignoredAppBundleIDs = QStringLiteral("varnok.ignoredAppBundleIDs");
inline const QString drawerShortcutKeyCode = QStringLiteral("varnok.drawerShortcutKeyCode");
inline const QString drawerShortcutModifiers = QStringLiteral("varnok.drawerShortcutModifiers");
// Set once the user records a drawer shortcut; a profile without it holds the default.
inline const QString drawerShortcutRecorded = QStringLiteral("varnok.drawerShortcutRecorded");
} // namespace SettingsKeys

// Every user preference. Each assignment is written to the user defaults at once and runs the preference's
// side effect, even when the value did not change; observers hear only real changes.
class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool openAtLogin READ openAtLogin WRITE setOpenAtLogin NOTIFY openAtLoginChanged)
    // Why this copy cannot open at login (run from its build folder); empty when it can.
    Q_PROPERTY(QString openAtLoginUnavailableReason READ openAtLoginUnavailableReason CONSTANT)
    Q_PROPERTY(bool soundEffectsEnabled READ soundEffectsEnabled WRITE setSoundEffectsEnabled NOTIFY
                   soundEffectsEnabledChanged)
    Q_PROPERTY(bool hideDuringScreenSharing READ hideDuringScreenSharing WRITE setHideDuringScreenSharing
                   NOTIFY hideDuringScreenSharingChanged)
    Q_PROPERTY(bool showImagePreviews READ showImagePreviews WRITE setShowImagePreviews NOTIFY
                   showImagePreviewsChanged)
    Q_PROPERTY(bool fetchWebsiteMetadata READ fetchWebsiteMetadata WRITE setFetchWebsiteMetadata NOTIFY
                   fetchWebsiteMetadataChanged)
    Q_PROPERTY(bool sendAnonymousAnalytics READ sendAnonymousAnalytics WRITE setSendAnonymousAnalytics NOTIFY
                   sendAnonymousAnalyticsChanged)
    Q_PROPERTY(bool automaticallyCheckForUpdates READ automaticallyCheckForUpdates WRITE
                   setAutomaticallyCheckForUpdates NOTIFY automaticallyCheckForUpdatesChanged)
    Q_PROPERTY(bool isAccessibilityGranted READ isAccessibilityGranted NOTIFY isAccessibilityGrantedChanged)

public:
    static constexpr quint16 defaultShortcutKeyCode = 9; // V
    // Shift + Control: Shift+Super+V on Linux keyboards, a chord no application takes for itself.
    static constexpr quint64 defaultShortcutModifiers = 0x60000;
    // The default of earlier versions, Shift + Command (Shift+Ctrl+V): the terminals' paste chord.
    static constexpr quint64 earlierDefaultShortcutModifiers = 0x120000;
    static const QStringList defaultIgnoredAppBundleIDs;
    // The applications the ignore list suggests: the password managers above and the terminals.
    static const QStringList sensitiveAppBundleIDs;

    AppSettings(UserDefaults& defaults, LoginItemService& loginItems, AccessibilityTrust& trust,
                QObject* parent = nullptr);

    bool openAtLogin() const { return m_openAtLogin; }
    QString openAtLoginUnavailableReason() const;
    bool soundEffectsEnabled() const { return m_soundEffectsEnabled; }
    AppThemeMode themeMode() const { return m_themeMode; }
    HistoryRetentionPeriod historyRetention() const { return m_historyRetention; }
    bool hideDuringScreenSharing() const { return m_hideDuringScreenSharing; }
    bool showImagePreviews() const { return m_showImagePreviews; }
    bool fetchWebsiteMetadata() const { return m_fetchWebsiteMetadata; }
    bool sendAnonymousAnalytics() const { return m_sendAnonymousAnalytics; }
    bool automaticallyCheckForUpdates() const { return m_automaticallyCheckForUpdates; }
    std::optional<QDateTime> lastUpdateCheckDate() const { return m_lastUpdateCheckDate; }
    QSet<QString> ignoredAppBundleIDs() const { return m_ignoredAppBundleIDs; }
    quint16 drawerShortcutKeyCode() const { return m_drawerShortcutKeyCode; }
    quint64 drawerShortcutModifiers() const { return m_drawerShortcutModifiers; }
    bool isAccessibilityGranted() const { return m_isAccessibilityGranted; }

    void setOpenAtLogin(bool value);
    void setSoundEffectsEnabled(bool value);
    void setThemeMode(AppThemeMode value);
    void setHistoryRetention(HistoryRetentionPeriod value);
    void setHideDuringScreenSharing(bool value);
    void setShowImagePreviews(bool value);
    void setFetchWebsiteMetadata(bool value);
    void setSendAnonymousAnalytics(bool value);
    void setAutomaticallyCheckForUpdates(bool value);
    void setLastUpdateCheckDate(const std::optional<QDateTime>& value);
    void setIgnoredAppBundleIDs(const QSet<QString>& value);
    void setDrawerShortcutKeyCode(quint16 value);
    void setDrawerShortcutModifiers(quint64 value);

    void refreshAccessibilityStatus();
    // Applies the theme on a later turn of the event loop.
    void updateAppAppearance();

Q_SIGNALS:
    void openAtLoginChanged();
    void soundEffectsEnabledChanged();
    void themeModeChanged();
    void historyRetentionChanged();
    void hideDuringScreenSharingChanged();
    void showImagePreviewsChanged();
    void fetchWebsiteMetadataChanged();
    void sendAnonymousAnalyticsChanged();
    void automaticallyCheckForUpdatesChanged();
    void lastUpdateCheckDateChanged();
    void ignoredAppBundleIDsChanged();
    void drawerShortcutKeyCodeChanged();
    void drawerShortcutModifiersChanged();
    // Every time the shortcut or the retention period is set, changed or not: choosing the same shortcut
    // again registers it again (it may have been taken before), choosing a period prunes now.
    void drawerShortcutChosen();
    void historyRetentionChosen();
    void isAccessibilityGrantedChanged();
    // The application-wide appearance is to become `mode`.
    void appearanceApplied(AppThemeMode mode);

private:
    void writeDefaults();
    void load();
    void applyLoginItem(bool enabled);
    template <typename T, typename Signal> void assign(T& field, const T& value, Signal changed);

    UserDefaults& m_defaults;
    LoginItemService& m_loginItems;
    AccessibilityTrust& m_trust;

    bool m_openAtLogin = true;
    bool m_soundEffectsEnabled = true;
    AppThemeMode m_themeMode = AppThemeMode::dark;
    HistoryRetentionPeriod m_historyRetention = HistoryRetentionPeriod::month;
    bool m_hideDuringScreenSharing = true;
    bool m_showImagePreviews = true;
    bool m_fetchWebsiteMetadata = true;
    bool m_sendAnonymousAnalytics = true;
    bool m_automaticallyCheckForUpdates = true;
    std::optional<QDateTime> m_lastUpdateCheckDate;
    QSet<QString> m_ignoredAppBundleIDs;
    quint16 m_drawerShortcutKeyCode = defaultShortcutKeyCode;
    quint64 m_drawerShortcutModifiers = defaultShortcutModifiers;
    bool m_isAccessibilityGranted = false;
};

/*
 * Holds every user preference in fields mirrored from a UserDefaults store. The constructor reads
 * accessibility trust, fills any missing keys with defaults, loads all keys into the fields, syncs
 * the login item and queues the theme; load relies on writeDefaults having run first. Each setter
 * goes through assign, which stores the value and emits the change signal only when it differs.
 * The setter then writes the store and runs the preference's side effect regardless. Side effects
 * reach LoginItemService and AccessibilityTrust, and emit appearanceApplied,
 * historyRetentionChosen and drawerShortcutChosen.
 */
#include "AppSettings.h"

#include "UserDefaults.h"
#include "platform/AccessibilityTrust.h"
#include "platform/LoginItemService.h"
#include "platform/TerminalApplications.h"

#include <QTimer>

// This list is written into the store only when the ignore-list key is missing. Edits here change
// new profiles and leave existing ignore lists alone.
const QStringList AppSettings::defaultIgnoredAppBundleIDs{
    QStringLiteral("com.1password.1password"),
    QStringLiteral("com.apple.keychainaccess"),
    QStringLiteral("com.apple.Passwords"),
    QStringLiteral("com.bitwarden.desktop"),
    QStringLiteral("org.keepassxc.keepassxc"),
    QStringLiteral("com.dashlane.dashlanepckeychain"),
    // The same applications by their desktop-file ids on Linux.
    QStringLiteral("1password"),
    QStringLiteral("bitwarden"),
    QStringLiteral("org.keepassxc.KeePassXC"),
    QStringLiteral("org.gnome.seahorse.Application"),
    QStringLiteral("org.kde.kwalletmanager5"),
    QStringLiteral("org.gnome.World.Secrets"),
};

// Built during static initialisation from the list above plus TerminalApplications::ids(). It is
// defined after defaultIgnoredAppBundleIDs in this file, so that list is already constructed when
// this one is built.
const QStringList AppSettings::sensitiveAppBundleIDs =
    AppSettings::defaultIgnoredAppBundleIDs + TerminalApplications::ids();

AppSettings::AppSettings(UserDefaults& defaults, LoginItemService& loginItems, AccessibilityTrust& trust,
                         QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_loginItems(loginItems)
    , m_trust(trust)
{
    // Read once here; later changes are picked up only through refreshAccessibilityStatus.
    m_isAccessibilityGranted = m_trust.isTrusted();
    // Must be taken before writeDefaults. That call writes openAtLogin when it is missing, which
    // would make every run look like a later one.
    const bool firstLoginChoice = !m_defaults.contains(SettingsKeys::openAtLogin);
    writeDefaults();
    load();
    // The first run writes "open at login" as on: the login item is registered with it, so the switch
    // tells the truth. A later run with the switch on writes the entry again where it went missing (a run
    // from the build folder removes its own); one with the switch off leaves everything as it is.
    if (firstLoginChoice || m_openAtLogin) {
        applyLoginItem(m_openAtLogin);
    }
    // Queued rather than emitted, so objects that connect to appearanceApplied after construction,
    // before the event loop turns, still receive the initial theme.
    updateAppAppearance();
}

void AppSettings::writeDefaults()
{
    // Earlier versions wrote their default shortcut, the terminals' paste chord, into every profile on its
    // first run and did not mark a recorded one. A profile still holding exactly that default, never
    // recorded since, takes the new default; any other shortcut stays as the user left it.
    if (!m_defaults.contains(SettingsKeys::drawerShortcutRecorded) &&
        m_defaults.integerForKey(SettingsKeys::drawerShortcutKeyCode) == defaultShortcutKeyCode &&
        m_defaults.integerForKey(SettingsKeys::drawerShortcutModifiers) ==
            qint64(earlierDefaultShortcutModifiers)) {
        // For example, a profile without drawerShortcutRecorded, holding key code 9 and the
        // earlier modifier mask, loses its modifiers key here, and the loop below writes
        // defaultShortcutModifiers. With any other key code it keeps both. This removal must run
        // before the loop.
        m_defaults.remove(SettingsKeys::drawerShortcutModifiers);
    }
    // Written, not merely registered, so the file shows every preference from the first run on.
    const QList<QPair<QString, QVariant>> defaults{
        {SettingsKeys::openAtLogin, true},
        {SettingsKeys::soundEffectsEnabled, true},
        {SettingsKeys::themeMode, AppThemeModes::rawValue(AppThemeMode::dark)},
        {SettingsKeys::historyRetention, HistoryRetentionPeriods::rawValue(HistoryRetentionPeriod::month)},
        {SettingsKeys::hideDuringScreenSharing, true},
        {SettingsKeys::showImagePreviews, true},
        {SettingsKeys::fetchWebsiteMetadata, true},
        {SettingsKeys::sendAnonymousAnalytics, true},
        {SettingsKeys::automaticallyCheckForUpdates, true},
        {SettingsKeys::ignoredAppBundleIDs, defaultIgnoredAppBundleIDs},
        {SettingsKeys::drawerShortcutKeyCode, int(defaultShortcutKeyCode)},
        {SettingsKeys::drawerShortcutModifiers, qulonglong(defaultShortcutModifiers)},
    };
    // Only missing keys are written. A key that is present keeps its value even when it is
    // malformed, and load handles that case.
    for (const auto& [key, value] : defaults) {
        if (!m_defaults.contains(key)) {
            m_defaults.set(key, value);
        }
    }
}

void AppSettings::load()
{
    m_openAtLogin = m_defaults.boolForKey(SettingsKeys::openAtLogin);
    m_soundEffectsEnabled = m_defaults.boolForKey(SettingsKeys::soundEffectsEnabled);
    // Only the exact string "Light" selects light. A missing, misspelled or differently cased
    // value loads as dark.
    m_themeMode = m_defaults.stringForKey(SettingsKeys::themeMode) == QLatin1String("Light")
                      ? AppThemeMode::light
                      : AppThemeMode::dark;
    // An unknown stored period falls back to month without rewriting the store.
    m_historyRetention =
        HistoryRetentionPeriods::fromRawValue(m_defaults.stringForKey(SettingsKeys::historyRetention))
            .value_or(HistoryRetentionPeriod::month);
    m_hideDuringScreenSharing = m_defaults.boolForKey(SettingsKeys::hideDuringScreenSharing);
    m_showImagePreviews = m_defaults.boolForKey(SettingsKeys::showImagePreviews);
    m_fetchWebsiteMetadata = m_defaults.boolForKey(SettingsKeys::fetchWebsiteMetadata);
    m_sendAnonymousAnalytics = m_defaults.boolForKey(SettingsKeys::sendAnonymousAnalytics);
    m_automaticallyCheckForUpdates = m_defaults.boolForKey(SettingsKeys::automaticallyCheckForUpdates);
    m_lastUpdateCheckDate = m_defaults.dateForKey(SettingsKeys::lastUpdateCheckDate);
    const QStringList ignored = m_defaults.stringArrayForKey(SettingsKeys::ignoredAppBundleIDs);
    m_ignoredAppBundleIDs = QSet<QString>(ignored.begin(), ignored.end());
    // A number that cannot be a key code or a modifier mask would register nonsense; keep the default.
    const qint64 keyCode = m_defaults.integerForKey(SettingsKeys::drawerShortcutKeyCode);
    // For example, a stored 70000 exceeds 0xFFFF and loads as the default 9. The store still holds
    // 70000 until a new key code is set.
    m_drawerShortcutKeyCode = keyCode >= 0 && keyCode <= 0xFFFF ? quint16(keyCode) : defaultShortcutKeyCode;
    const qint64 modifiers = m_defaults.integerForKey(SettingsKeys::drawerShortcutModifiers);
    // A negative stored mask falls back to the default; no other range check is applied to
    // modifiers.
    m_drawerShortcutModifiers = modifiers >= 0 ? quint64(modifiers) : defaultShortcutModifiers;
}

// Compares with !=, so T needs equality. The signal is emitted through a member-function pointer
// only after the field holds the new value, so observers reading the getter see it.
template <typename T, typename Signal> void AppSettings::assign(T& field, const T& value, Signal changed)
{
    if (field != value) {
        field = value;
        Q_EMIT(this->*changed)();
    }
}

void AppSettings::setOpenAtLogin(bool value)
{
    assign(m_openAtLogin, value, &AppSettings::openAtLoginChanged);
    // Written and applied even when assign saw no change, so setting the same value again
    // re-registers a login item that went missing.
    m_defaults.set(SettingsKeys::openAtLogin, value);
    applyLoginItem(value);
}

QString AppSettings::openAtLoginUnavailableReason() const
{
    return m_loginItems.unavailableReason();
}

void AppSettings::applyLoginItem(bool enabled)
{
    // A non-empty reason means this copy cannot have a login item. Nothing is registered or
    // removed, and the stored preference stays as set.
    if (!m_loginItems.unavailableReason().isEmpty()) {
        return;
    }
    // Failures are dropped: the preference keeps the value the user chose.
    const LoginItemService::Status status = m_loginItems.status();
    // Acts only on the two statuses that disagree with the choice; any other status is left as it
    // is.
    if (enabled && status == LoginItemService::Status::NotRegistered) {
        m_loginItems.registerItem();
    } else if (!enabled && status == LoginItemService::Status::Enabled) {
        m_loginItems.unregisterItem();
    }
}

void AppSettings::setSoundEffectsEnabled(bool value)
{
    assign(m_soundEffectsEnabled, value, &AppSettings::soundEffectsEnabledChanged);
    m_defaults.set(SettingsKeys::soundEffectsEnabled, value);
}

void AppSettings::setThemeMode(AppThemeMode value)
{
    assign(m_themeMode, value, &AppSettings::themeModeChanged);
    m_defaults.set(SettingsKeys::themeMode, AppThemeModes::rawValue(value));
    // Runs on every call, so choosing the current theme again still emits appearanceApplied.
    updateAppAppearance();
}

void AppSettings::setHistoryRetention(HistoryRetentionPeriod value)
{
    assign(m_historyRetention, value, &AppSettings::historyRetentionChanged);
    m_defaults.set(SettingsKeys::historyRetention, HistoryRetentionPeriods::rawValue(value));
    Q_EMIT historyRetentionChosen();
}

void AppSettings::setHideDuringScreenSharing(bool value)
{
    assign(m_hideDuringScreenSharing, value, &AppSettings::hideDuringScreenSharingChanged);
    m_defaults.set(SettingsKeys::hideDuringScreenSharing, value);
}

void AppSettings::setShowImagePreviews(bool value)
{
    assign(m_showImagePreviews, value, &AppSettings::showImagePreviewsChanged);
    m_defaults.set(SettingsKeys::showImagePreviews, value);
}

void AppSettings::setFetchWebsiteMetadata(bool value)
{
    assign(m_fetchWebsiteMetadata, value, &AppSettings::fetchWebsiteMetadataChanged);
    m_defaults.set(SettingsKeys::fetchWebsiteMetadata, value);
}

void AppSettings::setSendAnonymousAnalytics(bool value)
{
    assign(m_sendAnonymousAnalytics, value, &AppSettings::sendAnonymousAnalyticsChanged);
    m_defaults.set(SettingsKeys::sendAnonymousAnalytics, value);
}

void AppSettings::setAutomaticallyCheckForUpdates(bool value)
{
    assign(m_automaticallyCheckForUpdates, value, &AppSettings::automaticallyCheckForUpdatesChanged);
    m_defaults.set(SettingsKeys::automaticallyCheckForUpdates, value);
}

void AppSettings::setLastUpdateCheckDate(const std::optional<QDateTime>& value)
{
    assign(m_lastUpdateCheckDate, value, &AppSettings::lastUpdateCheckDateChanged);
    // An empty optional removes the key instead of storing a null date.
    if (value) {
        m_defaults.set(SettingsKeys::lastUpdateCheckDate, *value);
    } else {
        m_defaults.remove(SettingsKeys::lastUpdateCheckDate);
    }
}

void AppSettings::setIgnoredAppBundleIDs(const QSet<QString>& value)
{
    assign(m_ignoredAppBundleIDs, value, &AppSettings::ignoredAppBundleIDsChanged);
    // The set becomes a list in QSet's iteration order, which is unspecified. The stored order may
    // differ between two writes of the same set.
    m_defaults.set(SettingsKeys::ignoredAppBundleIDs, QStringList(value.begin(), value.end()));
}

void AppSettings::setDrawerShortcutKeyCode(quint16 value)
{
    assign(m_drawerShortcutKeyCode, value, &AppSettings::drawerShortcutKeyCodeChanged);
    m_defaults.set(SettingsKeys::drawerShortcutKeyCode, int(value));
    // Marks the profile as recorded, so writeDefaults never again replaces this shortcut's
    // modifiers with the new default.
    m_defaults.set(SettingsKeys::drawerShortcutRecorded, true);
    Q_EMIT drawerShortcutChosen();
}

void AppSettings::setDrawerShortcutModifiers(quint64 value)
{
    assign(m_drawerShortcutModifiers, value, &AppSettings::drawerShortcutModifiersChanged);
    m_defaults.set(SettingsKeys::drawerShortcutModifiers, qulonglong(value));
    m_defaults.set(SettingsKeys::drawerShortcutRecorded, true);
    Q_EMIT drawerShortcutChosen();
}

void AppSettings::refreshAccessibilityStatus()
{
    // Asks AccessibilityTrust again and emits isAccessibilityGrantedChanged only when the answer
    // differs from the stored one.
    assign(m_isAccessibilityGranted, m_trust.isTrusted(), &AppSettings::isAccessibilityGrantedChanged);
}

void AppSettings::updateAppAppearance()
{
    // The lambda reads m_themeMode when it runs, not when it was queued. Two setThemeMode calls
    // before the loop turns emit twice, both with the latest mode. Passing this as the context
    // drops the call if the object is destroyed first.
    QTimer::singleShot(0, this, [this] { Q_EMIT appearanceApplied(m_themeMode); });
}

/*
 * Holds the settings window's navigation and shows a few settings to QML. The tab table gives each
 * tab's title and icon, tabTitles derives the valid names from it, and setActiveTab accepts only
 * those. Theme and retention are read and written through AppSettings, whose change signals become
 * this model's notify signals. A notification can switch the tab from elsewhere, naming it in any
 * letter case. Window moves and zoom go to callbacks, and each one is optional.
 */
#include "SettingsWindowViewModel.h"

#include "ShortcutRecorder.h"
#include "core/Logging.h"
#include "core/NotificationCenter.h"
#include "core/Notifications.h"
#include "settings/AppSettings.h"

#include <QVariantMap>

namespace {
// title serves as both the tab's id and its display text. icon is passed as text for the view to
// resolve.
struct Tab {
    const char* title;
    const char* icon;
};
constexpr Tab tabTable[] = {
    {"General", "gearshape"}, {"Updates", "arrow.triangle.2.circlepath"},
    {"Privacy", "shield"},    {"Ignore Applications", "nosign"},
    {"Shortcuts", "command"}, {"Statistics", "chart.bar.xaxis"},
};
} // namespace

SettingsWindowViewModel::SettingsWindowViewModel(AppSettings& settings, NotificationCenter& notifications,
                                                 QString currentVersion, ShortcutRecorder* shortcuts,
                                                 UpdateStatusViewModel* updates, Actions actions,
                                                 QObject* parent)
    : QObject(parent)
    , m_activeTab(tabTitles().first())
    , m_currentVersion(std::move(currentVersion))
    , m_settings(settings)
    , m_shortcuts(shortcuts)
    , m_updates(updates)
    , m_actions(std::move(actions))
{
    connect(&m_settings, &AppSettings::themeModeChanged, this, &SettingsWindowViewModel::lightThemeChanged);
    connect(&m_settings, &AppSettings::historyRetentionChanged, this,
            &SettingsWindowViewModel::retentionChanged);
    // An object that names no tab is ignored.
    notifications.addObserver(Notifications::varnokSwitchSettingsTab, this, [this](const QVariant& object) {
        if (const auto tab = tabNamed(object)) {
            setActiveTab(*tab);
        }
    });
}

const QStringList& SettingsWindowViewModel::tabTitles()
{
    // Built once, on the first call, from tabTable in its order; later calls return the same list.
    static const QStringList titles = [] {
        QStringList list;
        for (const Tab& tab : tabTable) {
            list << QString::fromLatin1(tab.title);
        }
        return list;
    }();
    return titles;
}

std::optional<QString> SettingsWindowViewModel::tabNamed(const QVariant& object)
{
    // Only QString variants count, so any other type gives nothing even if it converts to a tab
    // name.
    if (object.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    // For example, "IGNORE applications" lowers to "ignore applications", which equals the lowered
    // "Ignore Applications", so the exact title is returned.
    const QString wanted = object.toString().toLower();
    for (const QString& title : tabTitles()) {
        if (title.toLower() == wanted) {
            return title;
        }
    }
    return std::nullopt;
}

QVariantList SettingsWindowViewModel::tabs() const
{
    QVariantList list;
    for (const Tab& tab : tabTable) {
        list << QVariantMap{{QStringLiteral("id"), QString::fromLatin1(tab.title)},
                            {QStringLiteral("title"), QString::fromLatin1(tab.title)},
                            {QStringLiteral("icon"), QString::fromLatin1(tab.icon)}};
    }
    return list;
}

void SettingsWindowViewModel::setActiveTab(const QString& tab)
{
    // An unknown title, or the tab already active, changes nothing and emits nothing.
    if (tab != m_activeTab && tabTitles().contains(tab)) {
        m_activeTab = tab;
        qCDebug(lcApp).noquote() << "settings: tab" << tab;
        Q_EMIT activeTabChanged();
    }
}

void SettingsWindowViewModel::setUpdateAvailable(bool available)
{
    // Emits only when the value actually changes.
    if (available != m_updateAvailable) {
        m_updateAvailable = available;
        Q_EMIT updateAvailableChanged();
    }
}

QObject* SettingsWindowViewModel::settingsObject() const
{
    return &m_settings;
}

bool SettingsWindowViewModel::lightTheme() const
{
    return m_settings.themeMode() == AppThemeMode::light;
}

void SettingsWindowViewModel::setLightTheme(bool light)
{
    // false selects dark. The notify signal comes from AppSettings' themeModeChanged, not from
    // this setter.
    m_settings.setThemeMode(light ? AppThemeMode::light : AppThemeMode::dark);
}

QString SettingsWindowViewModel::retention() const
{
    return HistoryRetentionPeriods::rawValue(m_settings.historyRetention());
}

void SettingsWindowViewModel::setRetention(const QString& raw)
{
    // A name that is not an exact stored name, "day" for one, is ignored and nothing is written.
    if (const auto period = HistoryRetentionPeriods::fromRawValue(raw)) {
        m_settings.setHistoryRetention(*period);
    }
}

QStringList SettingsWindowViewModel::retentionOptions()
{
    QStringList options;
    // Names come in allCases order: Day, Week, Month, Year, Forever.
    for (const HistoryRetentionPeriod period : HistoryRetentionPeriods::allCases) {
        options << HistoryRetentionPeriods::rawValue(period);
    }
    return options;
}

void SettingsWindowViewModel::startWindowMove()
{
    // When no callback is given, this and toggleZoom do nothing.
    if (m_actions.startWindowMove) {
        m_actions.startWindowMove();
    }
}

void SettingsWindowViewModel::toggleZoom()
{
    if (m_actions.toggleZoom) {
        m_actions.toggleZoom();
    }
}

void SettingsWindowViewModel::refreshAccessibility()
{
    m_settings.refreshAccessibilityStatus();
}

#pragma once

#include "IgnoreAppsViewModel.h"
#include "ShortcutRecorder.h"
#include "StatisticsViewModel.h"
#include "UpdateStatusViewModel.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppSettings;
class NotificationCenter;

// The settings window's own state: its six tabs, the active one, what the sidebar and header show, and
// the window moves the drag strip asks for. The pages have their own models.
class SettingsWindowViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application with the settings window")

    // One entry per tab, in the sidebar's order: {id, title, icon}.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(QString activeTab READ activeTab WRITE setActiveTab NOTIFY activeTabChanged)
    Q_PROPERTY(
        bool updateAvailable READ updateAvailable WRITE setUpdateAvailable NOTIFY updateAvailableChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(ShortcutRecorder* shortcuts READ shortcuts CONSTANT)
    Q_PROPERTY(UpdateStatusViewModel* updates READ updates CONSTANT)
    Q_PROPERTY(IgnoreAppsViewModel* ignoreApps READ ignoreApps CONSTANT)
    Q_PROPERTY(StatisticsViewModel* statistics READ statistics CONSTANT)
    // The settings object, for the pages' switches (its boolean properties).
    Q_PROPERTY(QObject* settings READ settingsObject CONSTANT)
    Q_PROPERTY(bool lightTheme READ lightTheme WRITE setLightTheme NOTIFY lightThemeChanged)
    Q_PROPERTY(QString retention READ retention WRITE setRetention NOTIFY retentionChanged)
    Q_PROPERTY(QStringList retentionOptions READ retentionOptions CONSTANT)
    // What this desktop session lets varnok do: its name, and one entry per service, {title, detail,
    // complete}.
    Q_PROPERTY(QString desktopSession READ desktopSession CONSTANT)
    Q_PROPERTY(QVariantList desktopFeatures READ desktopFeatures CONSTANT)
    // What the desktop lacks while varnok cannot type into other applications.
    Q_PROPERTY(QString autoPasteMissing READ autoPasteMissing CONSTANT)
    // The host that anonymous analytics go to, as configured.
    Q_PROPERTY(QString analyticsHost READ analyticsHost CONSTANT)

public:
    struct Actions {
        std::function<void()> startWindowMove; // the window follows the pointer until the button is released
        std::function<void()> toggleZoom;      // fills the screen's work area, or back
    };

    SettingsWindowViewModel(AppSettings& settings, NotificationCenter& notifications, QString currentVersion,
                            ShortcutRecorder* shortcuts, UpdateStatusViewModel* updates, Actions actions,
                            QObject* parent = nullptr);

    // The tab a "varnok.switchSettingsTab" object names: a text equal to a tab's title in any letter case.
    static std::optional<QString> tabNamed(const QVariant& object);
    static const QStringList& tabTitles();

    QVariantList tabs() const;
    const QString& activeTab() const { return m_activeTab; }
    void setActiveTab(const QString& tab);
    bool updateAvailable() const { return m_updateAvailable; }
    void setUpdateAvailable(bool available);
    const QString& currentVersion() const { return m_currentVersion; }
    ShortcutRecorder* shortcuts() const { return m_shortcuts; }
    UpdateStatusViewModel* updates() const { return m_updates; }
    IgnoreAppsViewModel* ignoreApps() const { return m_ignoreApps; }
    // Set once, before the view is given this model.
    void setIgnoreApps(IgnoreAppsViewModel* model) { m_ignoreApps = model; }
    const QString& desktopSession() const { return m_desktopSession; }
    const QVariantList& desktopFeatures() const { return m_desktopFeatures; }
    // Set once, before the view is given this model.
    void setDesktopSupport(const QString& session, const QVariantList& features)
    {
        m_desktopSession = session;
        m_desktopFeatures = features;
    }
    const QString& autoPasteMissing() const { return m_autoPasteMissing; }
    const QString& analyticsHost() const { return m_analyticsHost; }
    // Set once, before the view is given this model.
    void setAnalyticsHost(const QString& host) { m_analyticsHost = host; }
    void setAutoPasteMissing(const QString& text) { m_autoPasteMissing = text; }
    StatisticsViewModel* statistics() const { return m_statistics; }
    void setStatistics(StatisticsViewModel* model) { m_statistics = model; }
    QObject* settingsObject() const;
    bool lightTheme() const;
    // Assigning applies the theme again even when it is the current one.
    void setLightTheme(bool light);
    QString retention() const;
    void setRetention(const QString& raw);
    static QStringList retentionOptions();

    Q_INVOKABLE void startWindowMove();
    Q_INVOKABLE void toggleZoom();
    // The Privacy tab: asks the system again whether varnok may synthesise keys.
    Q_INVOKABLE void refreshAccessibility();

Q_SIGNALS:
    void activeTabChanged();
    void updateAvailableChanged();
    void lightThemeChanged();
    void retentionChanged();

private:
    QString m_activeTab;
    bool m_updateAvailable = false;
    QString m_currentVersion;
    AppSettings& m_settings;
    ShortcutRecorder* m_shortcuts;
    UpdateStatusViewModel* m_updates;
    IgnoreAppsViewModel* m_ignoreApps = nullptr;
    StatisticsViewModel* m_statistics = nullptr;
    QString m_desktopSession;
    QVariantList m_desktopFeatures;
    QString m_autoPasteMissing;
    QString m_analyticsHost;
    Actions m_actions;
};

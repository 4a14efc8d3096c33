#pragma once

#include "AppPlatform.h"
#include "platform/RunningApplication.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class AppStatisticsManager;
class AutoPaster;
class ClipboardKeeper;
class DeckCacheManager;
class DeckDrawerViewModel;
class DeckKeyRouter;
class DeckPanel;
class DesktopFileIndex;
class TopControlBarViewModel;
class GlobalShortcutManager;
class HistoryReader;
class ImagePayloadBuilder;
class InstalledAppScanner;
class LinkMetadataService;
class MediaStorageService;
class PasteboardMonitor;
class PreviousAppTracker;
class QAction;
class QMenu;
class QQmlEngine;
class QTimer;
class SettingsWindow;
class SoundEffectPlayer;
class StatusMenu;
class StoreKeeper;
class TelemetryService;
class ThumbnailCache;
class TextPayloadBuilder;
class ClipService;

// The application shell: creates the services on the platform it is given, starts them in order, and
// owns the tray menu, the application menu, the permission alerts and the settings window.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // Whether varnok currently presents itself as an application with a window of its own (regular) or
    // only through its tray icon and drawer (accessory).
    enum class ActivationPolicy { regular = 0, accessory = 1 };

    struct AboutOptions {
        QString applicationName;
        QImage applicationIcon; // null when there is no logo
        QString applicationVersion;
        QString version;
    };

    // Where varnok cannot type into other applications: what is missing (the platform's sentence) and what
    // varnok does instead.
    static inline const QString launchAlertTitle = QStringLiteral("Auto-Paste Unavailable on This Desktop");
    static QString launchAlertText(const QString& missing);
    static inline const QString blockedNoticeTitle = QStringLiteral("Auto-Paste Could Not Complete");
    static QString blockedNoticeText(const QString& missing);
    static inline const QString openPrivacySettingsButton = QStringLiteral("Open Privacy Settings");
    // A desktop without a tray shows nothing of varnok; it says how to reach it instead. A panel starts with
    // the session, maybe after varnok, so its tray has this long to appear first.
    static constexpr int trayGraceMs = 3000;
    static inline const QString noTrayNoticeTitle = QStringLiteral("varnok Is Running");
    // `shortcut` is the drawer's shortcut, empty where varnok has none; `command` runs this copy of varnok;
    // `bindCommand` is the command to bind to a key where the desktop keeps its keys to itself.
    static QString noTrayNoticeText(const QString& shortcut, const QString& command,
                                    const QString& bindCommand);

    explicit AppDelegate(AppPlatform platform, QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // The steps of the start-up, in the order they ran.
    const QStringList& startupSteps() const { return m_startupSteps; }

    Pasteboard& pasteboard() const { return *m_platform.pasteboard; }
    Workspace& workspace() const { return *m_platform.workspace; }
    AppSettings& settings() const { return *m_settings; }
    DeckCacheManager& deck() const { return *m_deck; }
    // What scripts and the command line reach on the bus; there once the start-up has run.
    ClipService* clipService() const { return m_service.get(); }

    // The application that was in front before ours: where pastes go. Never varnok itself.
    std::optional<RunningApplication> previousApp() const;
    void toggleDrawer();
    void showDrawer();
    void hideDrawer(bool immediately, std::function<void()> completion = {});
    DeckPanel* deckPanel() const { return m_deckPanel.get(); }
    DeckDrawerViewModel* drawerViewModel() const { return m_drawerModel.get(); }

    ActivationPolicy activationPolicy() const { return m_policy; }

    void checkAccessibilityPermissionOnLaunch();
    void showAccessibilityBlockedNotice();
    void openAccessibilitySettings();

    void openSettings();
    void menuOpenSettings() { openSettings(); }
    void closeSettings();
    void windowWillClose(SettingsWindow* window);
    SettingsWindow* settingsWindow() const { return m_settingsWindow; }
    // Another start of varnok asked this one to come forward.
    bool applicationShouldHandleReopen();

    static AboutOptions aboutPanelOptions(const QString& shortVersion, const QString& buildVersion);
    void showAboutPanel();

    StatusMenu* statusMenu() const { return m_statusMenu.get(); }
    // Tells the user something that needs no answer: the desktop's notifications, else the tray icon's
    // message; before the tray icon is there, it waits for it.
    void showNotice(const QString& title, const QString& body,
                    NoticeService::Delivery delivery = NoticeService::Delivery::later);
    // Saves what can still be saved, says what could not, and ends the event loop.
    void quit();
    bool isQuitting() const { return m_quitting; }
    const QList<QMenu*>& applicationMenus() const { return m_applicationMenus; }

Q_SIGNALS:
    void activationPolicyChanged();
    // quit() has begun; emitted once, before anything is saved.
    void quitting();

private:
    void step(const QString& name);
    void createServices();
    void setupDeckPanel();
    // Our text fields in `engine` paste without waiting on another program.
    void useTextSources(QQmlEngine& engine);
    // Fresh view models for the drawer, handed to the panel.
    void installDrawerModels();
    void hideApplication();
    void setActivationPolicy(ActivationPolicy policy);
    void runPermissionAlert(const QString& title, const QString& text, const QString& dismiss);
    void sayHowToReachWithoutTray();

    AppPlatform m_platform;
    QStringList m_startupSteps;
    ActivationPolicy m_policy = ActivationPolicy::accessory;

    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<TelemetryService> m_telemetry;
    std::unique_ptr<SoundEffectPlayer> m_sounds;
    std::unique_ptr<MediaStorageService> m_media;
    std::unique_ptr<AppStatisticsManager> m_statistics;
    std::unique_ptr<StoreKeeper> m_storeKeeper;
    std::unique_ptr<HistoryReader> m_history;
    std::unique_ptr<DeckCacheManager> m_deck;
    std::unique_ptr<ThumbnailCache> m_thumbnails;
    std::unique_ptr<LinkMetadataService> m_linkMetadata;
    std::unique_ptr<InstalledAppScanner> m_appScanner;
    std::unique_ptr<TextPayloadBuilder> m_textBuilder;
    std::unique_ptr<ClipService> m_service;
    std::unique_ptr<ImagePayloadBuilder> m_imageBuilder;
    std::unique_ptr<PasteboardMonitor> m_monitor;
    std::unique_ptr<AutoPaster> m_paster;
    std::unique_ptr<ClipboardKeeper> m_keeper;
    std::unique_ptr<GlobalShortcutManager> m_shortcuts;
    std::unique_ptr<PreviousAppTracker> m_previousApp;
    std::unique_ptr<UpdateManager> m_updates;

    std::shared_ptr<DesktopFileIndex> m_desktopFiles;
    std::unique_ptr<DeckPanel> m_deckPanel;
    std::unique_ptr<DeckKeyRouter> m_keyRouter;
    std::unique_ptr<DeckDrawerViewModel> m_drawerModel;
    std::unique_ptr<TopControlBarViewModel> m_barModel;
    std::unique_ptr<StatusMenu> m_statusMenu;
    QList<QMenu*> m_applicationMenus; // owned
    SettingsWindow* m_settingsWindow = nullptr;
    QList<QPair<QString, QString>> m_noticesForTray; // shown once the tray icon is there
    bool m_quitting = false;
};

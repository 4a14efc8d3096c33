#pragma once

#include "platform/RunningApplication.h"

#include <QObject>

#include <memory>
#include <optional>

class AccessibilityTrust;
class AppSettings;
class AutoPaster;
class ClipboardKeeper;
class GlobalShortcutManager;
class HotKeyService;
class KeySynthesizer;
class DeckCacheManager;
class ImagePayloadBuilder;
class LoginItemService;
class MediaStorageService;
class AppStatisticsManager;
class StoreContainer;
class TelemetryService;
class Pasteboard;
class PasteboardMonitor;
class PreviousAppTracker;
class SoundEffectPlayer;
class SoundOutput;
class InstalledAppScanner;
class LinkMetadataService;
class TextPayloadBuilder;
class UpdateInstaller;
class UpdateManager;
class Workspace;

// Creates the services on the real platform backend, wires them together and starts capturing.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    static AppDelegate* shared();

    void applicationDidFinishLaunching();

    Pasteboard& pasteboard() const { return *m_pasteboard; }
    Workspace& workspace() const { return *m_workspace; }

    // The application that was in front before ours: where pastes go. Never varnok itself.
    std::optional<RunningApplication> previousApp() const;
    void toggleDrawer();

private:
    void setupStoreContainer();
    void hideApplication();

    std::unique_ptr<Pasteboard> m_pasteboard;
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<LoginItemService> m_loginItems;
    std::unique_ptr<AccessibilityTrust> m_trust;
    std::unique_ptr<SoundOutput> m_soundOutput;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<TelemetryService> m_telemetry;
    std::unique_ptr<SoundEffectPlayer> m_sounds;
    std::unique_ptr<MediaStorageService> m_media;
    std::unique_ptr<AppStatisticsManager> m_statistics;
    std::unique_ptr<StoreContainer> m_storeContainer;
    std::unique_ptr<DeckCacheManager> m_deck;
    std::unique_ptr<LinkMetadataService> m_linkMetadata;
    std::unique_ptr<InstalledAppScanner> m_appScanner;
    std::unique_ptr<TextPayloadBuilder> m_textBuilder;
    std::unique_ptr<ImagePayloadBuilder> m_imageBuilder;
    std::unique_ptr<PasteboardMonitor> m_monitor;
    std::unique_ptr<KeySynthesizer> m_keys;
    std::unique_ptr<HotKeyService> m_hotKeys;
    std::unique_ptr<AutoPaster> m_paster;
    std::unique_ptr<ClipboardKeeper> m_keeper;
    std::unique_ptr<GlobalShortcutManager> m_shortcuts;
    std::unique_ptr<PreviousAppTracker> m_previousApp;
    std::unique_ptr<UpdateInstaller> m_updateInstaller;
    std::unique_ptr<UpdateManager> m_updates;
};

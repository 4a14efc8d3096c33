#pragma once

#include <QObject>

#include <memory>

class AccessibilityTrust;
class AppSettings;
class DeckCacheManager;
class ImagePayloadBuilder;
class LoginItemService;
class MediaStorageService;
class AppStatisticsManager;
class StoreContainer;
class Pasteboard;
class PasteboardMonitor;
class SoundEffectPlayer;
class SoundOutput;
class TextPayloadBuilder;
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

private:
    void setupStoreContainer();

    std::unique_ptr<Pasteboard> m_pasteboard;
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<LoginItemService> m_loginItems;
    std::unique_ptr<AccessibilityTrust> m_trust;
    std::unique_ptr<SoundOutput> m_soundOutput;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<SoundEffectPlayer> m_sounds;
    std::unique_ptr<MediaStorageService> m_media;
    std::unique_ptr<AppStatisticsManager> m_statistics;
    std::unique_ptr<StoreContainer> m_storeContainer;
    std::unique_ptr<DeckCacheManager> m_deck;
    std::unique_ptr<TextPayloadBuilder> m_textBuilder;
    std::unique_ptr<ImagePayloadBuilder> m_imageBuilder;
    std::unique_ptr<PasteboardMonitor> m_monitor;
};

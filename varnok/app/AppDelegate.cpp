#include "AppDelegate.h"

#include "NotificationCenter.h"
#include "SoundEffectPlayer.h"
#include "capture/ImagePayloadBuilder.h"
#include "capture/PasteboardMonitor.h"
#include "capture/TextPayloadBuilder.h"
#include "deck/DeckCacheManager.h"
#include "platform/x11/SilentSoundOutput.h"
#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XdgLoginItemService.h"
#include "settings/AppSettings.h"
#include "settings/UserDefaults.h"
#include "statistics/AppStatisticsManager.h"
#include "storage/MediaStorageService.h"
#include "storage/StoreContainer.h"

namespace {
AppDelegate* sharedDelegate = nullptr;
}

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
}

AppDelegate::~AppDelegate()
{
    if (m_monitor) {
        m_monitor->stopMonitoring();
    }
    PasteboardMonitor::setShared(nullptr);
    DeckCacheManager::setShared(nullptr);
    MediaStorageService::setShared(nullptr);
    AppStatisticsManager::setShared(nullptr);
    AppSettings::setShared(nullptr);
    if (sharedDelegate == this) {
        sharedDelegate = nullptr;
    }
}

AppDelegate* AppDelegate::shared()
{
    return sharedDelegate;
}

void AppDelegate::applicationDidFinishLaunching()
{
    sharedDelegate = this;

    m_pasteboard = std::make_unique<X11Pasteboard>();
    m_workspace = std::make_unique<X11Workspace>();
    m_loginItems = std::make_unique<XdgLoginItemService>();
    m_trust = std::make_unique<X11AccessibilityTrust>();
    m_soundOutput = std::make_unique<SilentSoundOutput>();

    m_settings = std::make_unique<AppSettings>(UserDefaults::standard(), *m_loginItems, *m_trust,
                                               NotificationCenter::shared());
    AppSettings::setShared(m_settings.get());
    m_sounds = std::make_unique<SoundEffectPlayer>(*m_soundOutput, *m_settings);

    m_media = std::make_unique<MediaStorageService>(MediaStorageService::defaultApplicationSupport());
    MediaStorageService::setShared(m_media.get());
    m_statistics = std::make_unique<AppStatisticsManager>(UserDefaults::standard());
    AppStatisticsManager::setShared(m_statistics.get());
    m_deck = std::make_unique<DeckCacheManager>(*m_media, *m_settings, *m_statistics);
    DeckCacheManager::setShared(m_deck.get());
    setupStoreContainer();

    m_textBuilder = std::make_unique<TextPayloadBuilder>(*m_deck, *m_media);
    m_textBuilder->setCopySound([this] { m_sounds->playCopySound(); });
    m_imageBuilder = std::make_unique<ImagePayloadBuilder>(*m_deck, *m_media);
    m_imageBuilder->setCopySound([this] { m_sounds->playCopySound(); });
    m_monitor = std::make_unique<PasteboardMonitor>(*m_pasteboard, *m_workspace, *m_settings, *m_textBuilder);
    m_monitor->setFileRoute([this](Pasteboard& pasteboard, const CaptureSource& source) {
        m_imageBuilder->processFilePayload(pasteboard, source);
    });
    m_monitor->setImageRoute([this](Pasteboard& pasteboard, const CaptureSource& source) {
        m_imageBuilder->processImagePayload(pasteboard, source);
    });
    PasteboardMonitor::setShared(m_monitor.get());
    m_monitor->startMonitoring();
}

void AppDelegate::setupStoreContainer()
{
    m_storeContainer = std::make_unique<StoreContainer>(MediaStorageService::defaultApplicationSupport());
    m_storeContainer->setup();
    if (m_storeContainer->store()) {
        m_deck->configure(m_storeContainer->store());
    }
}

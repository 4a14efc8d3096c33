#include "AppDelegate.h"

#include "NotificationCenter.h"
#include "PreviousAppTracker.h"
#include "SoundEffectPlayer.h"
#include "capture/ImagePayloadBuilder.h"
#include "capture/InstalledAppScanner.h"
#include "capture/LinkMetadataService.h"
#include "capture/PasteboardMonitor.h"
#include "capture/TextPayloadBuilder.h"
#include "deck/DeckCacheManager.h"
#include "paste/AutoPaster.h"
#include "paste/ClipboardKeeper.h"
#include "platform/x11/ArchiveUpdateInstaller.h"
#include "platform/x11/SilentSoundOutput.h"
#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/X11KeySynthesizer.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XdgLoginItemService.h"
#include "settings/AppSettings.h"
#include "settings/UserDefaults.h"
#include "shortcuts/GlobalShortcutManager.h"
#include "statistics/AppStatisticsManager.h"
#include "storage/MediaStorageService.h"
#include "storage/StoreContainer.h"
#include "telemetry/TelemetryService.h"
#include "updates/UpdateManager.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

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
    UpdateManager::setShared(nullptr);
    GlobalShortcutManager::setShared(nullptr);
    AutoPaster::setShared(nullptr);
    PasteboardMonitor::setShared(nullptr);
    DeckCacheManager::setShared(nullptr);
    MediaStorageService::setShared(nullptr);
    AppStatisticsManager::setShared(nullptr);
    AppSettings::setShared(nullptr);
    TelemetryService::setShared(nullptr);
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
    m_keys = std::make_unique<X11KeySynthesizer>();
    m_hotKeys = std::make_unique<X11HotKeyService>();
    m_loginItems = std::make_unique<XdgLoginItemService>();
    m_trust = std::make_unique<X11AccessibilityTrust>();
    m_soundOutput = std::make_unique<SilentSoundOutput>();

    m_settings = std::make_unique<AppSettings>(UserDefaults::standard(), *m_loginItems, *m_trust,
                                               NotificationCenter::shared());
    AppSettings::setShared(m_settings.get());
    m_telemetry = std::make_unique<TelemetryService>(UserDefaults::standard(),
                                                     [this] { return m_settings->sendAnonymousAnalytics(); });
    TelemetryService::setShared(m_telemetry.get());
    m_sounds = std::make_unique<SoundEffectPlayer>(*m_soundOutput, *m_settings);

    m_media = std::make_unique<MediaStorageService>(MediaStorageService::defaultApplicationSupport());
    MediaStorageService::setShared(m_media.get());
    m_statistics = std::make_unique<AppStatisticsManager>(UserDefaults::standard());
    AppStatisticsManager::setShared(m_statistics.get());
    m_deck = std::make_unique<DeckCacheManager>(*m_media, *m_settings, *m_statistics);
    DeckCacheManager::setShared(m_deck.get());
    setupStoreContainer();

    m_linkMetadata = std::make_unique<LinkMetadataService>(
        *m_media, [this] { return m_settings->fetchWebsiteMetadata(); });
    m_appScanner = std::make_unique<InstalledAppScanner>(*m_settings);
    m_textBuilder = std::make_unique<TextPayloadBuilder>(*m_deck, *m_media);
    m_textBuilder->setLinkMetadataFetcher(
        [this](const QUrl& url, QObject* context, std::function<void(LinkMetadata)> done) {
            m_linkMetadata->fetchMetadata(url, context, std::move(done));
        });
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

    m_shortcuts =
        std::make_unique<GlobalShortcutManager>(*m_hotKeys, *m_settings, NotificationCenter::shared());
    GlobalShortcutManager::setShared(m_shortcuts.get());
    m_shortcuts->onHotKeyTriggered = [this] { QTimer::singleShot(0, this, [this] { toggleDrawer(); }); };
    m_shortcuts->start();

    m_previousApp = std::make_unique<PreviousAppTracker>(*m_workspace);

    m_paster = std::make_unique<AutoPaster>(*m_pasteboard, *m_workspace, *m_keys, *m_media, *m_statistics);
    m_paster->setPreviousAppSource([this] { return previousApp(); });
    m_paster->setHideApplication([this] { hideApplication(); });
    m_paster->setPasteSound([this] { m_sounds->playPasteSound(); });
    AutoPaster::setShared(m_paster.get());
    m_monitor->setLastPastedChangeCount([this] { return m_paster->lastPastedChangeCount(); });
    m_keeper = std::make_unique<ClipboardKeeper>(*m_pasteboard, *m_monitor, *m_paster);

    m_updateInstaller = std::make_unique<ArchiveUpdateInstaller>();
    m_updates = std::make_unique<UpdateManager>(*m_settings, UserDefaults::standard(), *m_updateInstaller,
                                                UpdateManager::Options::fromBuild());
    UpdateManager::setShared(m_updates.get());

    m_monitor->startMonitoring();
    m_telemetry->start();
    m_updates->startDailyBackgroundCheck();
}

std::optional<RunningApplication> AppDelegate::previousApp() const
{
    return m_previousApp ? m_previousApp->previousApp() : std::nullopt;
}

void AppDelegate::hideApplication()
{
    // Step aside so the window manager gives the focus to whatever it puts in front.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->type() != Qt::Tool) {
            window->showMinimized();
        }
    }
}

void AppDelegate::toggleDrawer()
{
    // The drawer arrives with its own window; until then the shortcut has nothing to show.
}

void AppDelegate::setupStoreContainer()
{
    m_storeContainer = std::make_unique<StoreContainer>(MediaStorageService::defaultApplicationSupport());
    m_storeContainer->setup();
    if (m_storeContainer->store()) {
        m_deck->configure(m_storeContainer->store());
    }
}

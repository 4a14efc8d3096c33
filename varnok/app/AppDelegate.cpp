/*
 * Builds varnok's services, wires them together at start-up and answers the user's actions until
 * quit. createServices makes the parts in dependency order and connects them through callbacks;
 * applicationDidFinishLaunching then opens the store, sets up the drawer panel, shortcuts,
 * clipboard monitoring, the session-bus service, menus and tray, logging each stage through step.
 * The drawer gets fresh view models at each showing, bound to the application that was in front;
 * the settings window is made on demand and deleted when it closes. While an alert or the settings
 * window is up the activation policy is regular, and accessory otherwise.
 */
#include "AppDelegate.h"

#include "AppChooserDialog.h"
#include "AppLogo.h"
#include "ApplicationMenu.h"
#include "PreviousAppTracker.h"
#include "SoundEffectPlayer.h"
#include "StatusMenu.h"
#include "StoreKeeper.h"
#include "capture/ImagePayloadBuilder.h"
#include "capture/LinkMetadataService.h"
#include "capture/PasteboardMonitor.h"
#include "capture/TextPayloadBuilder.h"
#include "core/Logging.h"
#include "core/NotificationCenter.h"
#include "core/Notifications.h"
#include "deck/DeckCacheManager.h"
#include "deck/ThumbnailCache.h"
#include "drawer/DeckDrawerViewModel.h"
#include "drawer/DeckImageProvider.h"
#include "drawer/DeckKeyRouter.h"
#include "drawer/DeckPanel.h"
#include "drawer/TopControlBarViewModel.h"
#include "keys/KeyCodes.h"
#include "paste/AutoPaster.h"
#include "paste/ClipboardKeeper.h"
#include "platform/PasteboardTypes.h"
#include "platform/xdg/DesktopFileIndex.h"
#include "platform/xdg/InstalledAppScanner.h"
#include "service/ClipService.h"
#include "settings/AppSettings.h"
#include "settings/UserDefaults.h"
#include "settingsui/IgnoreAppsViewModel.h"
#include "settingsui/SettingsWindow.h"
#include "settingsui/SettingsWindowViewModel.h"
#include "settingsui/ShortcutRecorder.h"
#include "shortcuts/GlobalShortcutManager.h"
#include "statistics/AppStatisticsManager.h"
#include "storage/MediaStorageService.h"
#include "storage/StoreContainer.h"
#include "telemetry/TelemetryService.h"
#include "theme/DeckTheme.h"
#include "theme/Icons.h"
#include "theme/TextFields.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {
}

// The platform's account of what is missing comes first, followed by the fixed explanation of the
// Ctrl+V fallback.
QString AppDelegate::launchAlertText(const QString& missing)
{
    return missing +
           QStringLiteral("\n\nYou can still use varnok: a clip you choose is put on your clipboard, "
                          "and you paste it with Ctrl+V. Privacy Settings shows what this desktop "
                          "offers.");
}

QString AppDelegate::blockedNoticeText(const QString& missing)
{
    return QStringLiteral("The selected item was copied to your clipboard, but could not be pasted "
                          "automatically.\n\n") +
           missing + QStringLiteral("\n\nPress Ctrl+V to paste it now.");
}

AppDelegate::AppDelegate(AppPlatform platform, QObject* parent)
    : QObject(parent)
    , m_platform(std::move(platform))
{
}

// Monitoring stops first so no capture runs while the parts go; the drawer's view models are reset
// before the panel that was handed pointers to them, and the tray menu goes last.
AppDelegate::~AppDelegate()
{
    if (m_monitor) {
        m_monitor->stopMonitoring();
    }
    delete m_settingsWindow;
    m_drawerModel.reset();
    m_barModel.reset();
    m_deckPanel.reset();
    qDeleteAll(m_applicationMenus);
    m_statusMenu.reset();
}

// Order matters because later parts take references to earlier ones: settings before everything,
// media before the deck, the builders before the monitor, and the paster before the keeper.
// Settings read through lambdas, such as analytics consent and link metadata, are asked each time,
// so a change applies without rebuilding anything.
void AppDelegate::createServices()
{
    m_settings =
        std::make_unique<AppSettings>(*m_platform.defaults, *m_platform.loginItems, *m_platform.trust);
    m_telemetry = std::make_unique<TelemetryService>(*m_platform.defaults,
                                                     [this] { return m_settings->sendAnonymousAnalytics(); });
    m_sounds = std::make_unique<SoundEffectPlayer>(*m_platform.sounds, *m_settings);

    m_media = std::make_unique<MediaStorageService>(m_platform.applicationSupport);
    connect(m_media.get(), &MediaStorageService::saveFailed, m_telemetry.get(),
            &TelemetryService::recordError);
    m_statistics = std::make_unique<AppStatisticsManager>(*m_platform.defaults);
    m_history = std::make_unique<HistoryReader>();
    m_deck = std::make_unique<DeckCacheManager>(*m_media, *m_settings, *m_statistics);
    // The cards' pictures: the deck names the thumbnails made again; memory pressure empties the cache
    // (the deck itself is never trimmed).
    m_thumbnails = std::make_unique<ThumbnailCache>(*m_media);
    m_thumbnails->watchMemoryPressure();
    connect(m_thumbnails.get(), &ThumbnailCache::thumbnailRemade, m_deck.get(),
            &DeckCacheManager::useRemadeThumbnail);

    m_linkMetadata = std::make_unique<LinkMetadataService>(
        *m_media, [this] { return m_settings->fetchWebsiteMetadata(); });
    // The scanner reads and writes the ignore list through these two lambdas over the settings
    // object, which outlives the scanner.
    m_appScanner = std::make_unique<InstalledAppScanner>(
        AppSettings::sensitiveAppBundleIDs,
        InstalledAppScanner::IgnoreList{
            [settings = m_settings.get()] { return settings->ignoredAppBundleIDs(); },
            [settings = m_settings.get()](const QSet<QString>& ids) {
                settings->setIgnoredAppBundleIDs(ids);
            }});
    m_textBuilder = std::make_unique<TextPayloadBuilder>(*m_deck, *m_media);
    m_textBuilder->setLinkMetadataFetcher(
        [this](const QUrl& url, QObject* context, std::function<void(LinkMetadata)> done) {
            m_linkMetadata->fetchMetadata(url, context, std::move(done));
        });
    m_textBuilder->setCopySound([this] { m_sounds->playCopySound(); });
    m_imageBuilder = std::make_unique<ImagePayloadBuilder>(*m_deck, *m_media);
    m_imageBuilder->setCopySound([this] { m_sounds->playCopySound(); });
    m_monitor = std::make_unique<PasteboardMonitor>(*m_platform.pasteboard, *m_platform.workspace,
                                                    *m_settings, *m_textBuilder);
    // Text goes to the text builder passed to the monitor; files and images are routed to the
    // image builder through these callbacks.
    m_monitor->setFileRoute([this](Pasteboard& pasteboard, const CaptureSource& source) {
        m_imageBuilder->processFilePayload(pasteboard, source);
    });
    m_monitor->setImageRoute([this](Pasteboard& pasteboard, const CaptureSource& source) {
        m_imageBuilder->processImagePayload(pasteboard, source);
    });

    m_shortcuts = std::make_unique<GlobalShortcutManager>(*m_platform.hotKeys, *m_settings);

    // The paster asks for the target application, hiding, sounds and typing permission through
    // callbacks at the moment of each paste, so a permission granted later takes effect without
    // rebuilding it.
    m_paster = std::make_unique<AutoPaster>(*m_platform.pasteboard, *m_platform.workspace, *m_platform.keys,
                                            *m_media, *m_statistics);
    m_paster->setPreviousAppSource([this] { return previousApp(); });
    m_paster->setHideApplication([this] { hideApplication(); });
    m_paster->setPasteSound([this] { m_sounds->playPasteSound(); });
    m_paster->setTypingAllowed([trust = m_platform.trust.get()] { return trust->isTrusted(); });
    m_paster->setCannotTypeNotice([this] { showAccessibilityBlockedNotice(); });
    // Asked lazily, so the monitor always sees the paster's current value; m_paster already exists
    // when this lambda is made.
    m_monitor->setLastPastedChangeCount([this] { return m_paster->lastPastedChangeCount(); });
    m_keeper = std::make_unique<ClipboardKeeper>(*m_platform.pasteboard, *m_monitor, *m_paster);

    m_updates = std::make_unique<UpdateManager>(*m_settings, *m_platform.defaults,
                                                *m_platform.updateInstaller, m_platform.updateOptions);
}

// Records the stage in order and logs how long after process start it finished, so a slow start-up
// can be traced stage by stage.
void AppDelegate::step(const QString& name)
{
    m_startupSteps.append(name);
    qCDebug(lcApp).noquote() << "start-up:" << name << "done" << Logging::msSinceProcessStart()
                             << "ms after the process started";
}

void AppDelegate::applicationDidFinishLaunching()
{
    step(QStringLiteral("shared"));
    AppLogo::prepareInBackground();
    // Nothing of ours listens to Qt's clipboard signals: the pasteboard learns of changes from the display
    // server on a thread of its own. Qt's text fields do listen, and answer every change by reading the
    // clipboard on the main thread (to know whether they could paste), which waits up to five seconds on
    // an owner that does not answer. Their pastes take the text our reader already has (useTextSources).
    QGuiApplication::clipboard()->blockSignals(true);
    // Services must exist before anything below, which uses them all.
    createServices();
    // Background work that can wait (the older clips' second reader) leaves the cores to the start-up.
    m_history->setForegroundBusy(true);
    // The guard clears the busy flag on every way out, including the early return when the store
    // does not open.
    const auto startedUp = qScopeGuard([this] { m_history->setForegroundBusy(false); });
    // The widget windows (alerts, the About panel, the tray menu) in the theme of the rest.
    const auto applyWidgetTheme = [this] {
        // The palette's light or dark choice follows the theme mode; the connection below applies
        // it again at every change.
        QApplication::setPalette(DeckTheme::widgetPalette(m_settings->themeMode() == AppThemeMode::light));
    };
    applyWidgetTheme();
    connect(m_settings.get(), &AppSettings::themeModeChanged, this, applyWidgetTheme);

    // The store's check runs while the drawer's views load.
    m_storeKeeper = std::make_unique<StoreKeeper>(
        std::make_unique<StoreContainer>(
            m_platform.applicationSupport,
            [telemetry = m_telemetry.get()](const QString& kind, int code, const QString& context) {
                telemetry->recordError(kind, code, context);
            }),
        StoreKeeper::Parts{*m_deck, *m_history, *m_media},
        StoreKeeper::Actions{
            .ask =
                [this](const Alert& alert) {
                    // The policy is regular only while the store's alert waits, then back to
                    // accessory.
                    setActivationPolicy(ActivationPolicy::regular);
                    const int answer = m_platform.alerts->runModal(alert);
                    setActivationPolicy(ActivationPolicy::accessory);
                    return answer;
                },
            .tell = [this](const QString& title, const QString& body,
                           NoticeService::Delivery delivery) { showNotice(title, body, delivery); },
        });
    // The check is started before the panel is set up so both go on together; open() below comes
    // after it.
    m_storeKeeper->checkAhead();
    setupDeckPanel();
    step(QStringLiteral("deckPanel"));
    // A store that fails to open ends the start-up here: the quit is queued for the event loop and
    // the rest is skipped.
    if (!m_storeKeeper->open()) {
        // The event loop has not started yet: the quit waits for it.
        QMetaObject::invokeMethod(
            this, [this] { quit(); }, Qt::QueuedConnection);
        return;
    }
    step(QStringLiteral("store"));
    // Opening can succeed without a store; then the drawer has no view models, and showDrawer
    // installs none until one exists.
    if (m_storeKeeper->store()) {
        installDrawerModels();
        m_deckPanel->warmUp(QGuiApplication::primaryScreen());
        step(QStringLiteral("deckPanelWarmUp"));
    }
    // The toggle is deferred to a later turn of the event loop, so it runs on this object's thread
    // after the shortcut handler has returned.
    m_shortcuts->onHotKeyTriggered = [this] { QTimer::singleShot(0, this, [this] { toggleDrawer(); }); };
    step(QStringLiteral("hotKeyAction"));
    m_shortcuts->start();
    step(QStringLiteral("hotKeyStart"));
    // Made after the panel: until then previousApp() returns nothing, so models installed before
    // this have no paste target.
    m_previousApp = std::make_unique<PreviousAppTracker>(*m_platform.workspace);
    step(QStringLiteral("activationObserver"));
    m_monitor->startMonitoring();
    step(QStringLiteral("monitor"));
    m_telemetry->start();
    step(QStringLiteral("telemetry"));
    // Scripts and desktop shortcuts reach varnok on the session bus, where there is one.
    m_service = std::make_unique<ClipService>(
        ClipService::Parts{*m_deck, *m_history, *m_textBuilder, *m_imageBuilder, *m_paster,
                           *m_platform.workspace},
        ClipService::Actions{
            .show = [this] { showDrawer(); },
            .hide = [this] { hideDrawer(false); },
            .toggle = [this] { toggleDrawer(); },
            .quit = [this] { quit(); },
            .openSettings =
                [this](const QString& tab) {
                    openSettings();
                    if (!tab.isEmpty()) {
                        NotificationCenter::shared().post(Notifications::varnokSwitchSettingsTab, tab);
                    }
                },
        });
    m_service->registerOn(QDBusConnection::sessionBus());
    m_updates->startDailyBackgroundCheck();
    step(QStringLiteral("updateCheck"));
    // With no images ready the desktop's default icon stays and the step is not recorded.
    if (const QList<QImage>& images = AppLogo::windowIconImages(); !images.isEmpty()) {
        QIcon icon;
        for (const QImage& image : images) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
        QGuiApplication::setWindowIcon(icon);
        step(QStringLiteral("applicationIcon"));
    }
    m_applicationMenus = ApplicationMenu::build(this, ApplicationMenu::Actions{
                                                          .about = [this] { showAboutPanel(); },
                                                          .settings = [this] { menuOpenSettings(); },
                                                          .hide = [this] { hideApplication(); },
                                                          .showAll =
                                                              [this] {
                                                                  if (m_settingsWindow) {
                                                                      m_settingsWindow->bringForward();
                                                                  }
                                                              },
                                                          .quit = [this] { quit(); },
                                                      });
    step(QStringLiteral("applicationMenu"));

    m_statusMenu = std::make_unique<StatusMenu>(
        *m_platform.trust, StatusMenu::Actions{
                               .grantPermission = [this] { openAccessibilitySettings(); },
                               .toggleDrawer = [this] { toggleDrawer(); },
                               .openSettings = [this] { openSettings(); },
                               .about = [this] { showAboutPanel(); },
                               .quit = [this] { quit(); },
                               .shortcutText =
                                   [this] {
                                       return KeyCodes::shortcutText(m_settings->drawerShortcutModifiers(),
                                                                     m_settings->drawerShortcutKeyCode());
                                   },
                           });
    m_statusMenu->show(AppLogo::statusIcon());
    step(QStringLiteral("statusMenu"));
    // Notices that came before the tray existed are shown once now; exchange empties the list so
    // none is shown twice.
    for (const auto& [title, body] : std::exchange(m_noticesForTray, {})) {
        showNotice(title, body);
    }
    // The tray check waits for the grace period, giving the tray icon time to appear before varnok
    // says how to reach it without one.
    QTimer::singleShot(trayGraceMs, this, &AppDelegate::sayHowToReachWithoutTray);
    // The drawer can be shown: what waits for the start-up goes on while the alert waits.
    m_history->setForegroundBusy(false);
    // After the tray icon: it shows while the alert waits.
    checkAccessibilityPermissionOnLaunch();
    step(QStringLiteral("permissionCheck"));
}

// Text fields read the clipboard through our pasteboard instead of Qt's clipboard, whose signals
// are blocked at start-up.
void AppDelegate::useTextSources(QQmlEngine& engine)
{
    // The clipboard's text as our reader has it; the primary selection (middle-button pastes) read away
    // from the main thread.
    TextFields::useSources(
        engine,
        [pasteboard = m_platform.pasteboard.get()] { return pasteboard->string(PasteboardType::string); },
        m_platform.primarySelectionText);
}

std::optional<RunningApplication> AppDelegate::previousApp() const
{
    // Empty before the tracker exists.
    return m_previousApp ? m_previousApp->previousApp() : std::nullopt;
}

void AppDelegate::hideApplication()
{
    // Step aside so the window manager gives the focus to whatever it puts in front.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // Tool windows are left alone; only visible normal windows are minimized.
        if (window->isVisible() && window->type() != Qt::Tool) {
            window->showMinimized();
        }
    }
}

void AppDelegate::setupDeckPanel()
{
    m_deckPanel = std::make_unique<DeckPanel>(m_settings.get());
    m_deckPanel->setFillsScreen(m_platform.drawerFillsScreen);
    useTextSources(*m_deckPanel->engine());
    m_keyRouter = std::make_unique<DeckKeyRouter>(
        *m_deck, NotificationCenter::shared(),
        DeckKeyRouter::Actions{.hide = [this] { hideDrawer(false); },
                               .focusSearch = [this] { m_deckPanel->focusSearchField(); }});
    m_deckPanel->setKeyRouter(m_keyRouter.get());
    // Shared with the image provider's lambda, which the QML engine keeps and which may outlive
    // this call, so it holds its own copy of the pointer.
    m_desktopFiles = std::make_shared<DesktopFileIndex>();
    auto desktopFiles = m_desktopFiles;
    m_deckPanel->engine()->addImageProvider(
        QStringLiteral("varnok"),
        new DeckImageProvider(*m_thumbnails, [desktopFiles](const QString& identity) {
            const auto entry = desktopFiles->byId(identity);
            return entry ? entry->icon : QString();
        }));
    // Losing focus hides the drawer with its animation.
    m_deckPanel->onFocusLost = [this] { hideDrawer(false); };
    connect(m_deckPanel.get(), &DeckPanel::hidden, this, [this] {
        // Thumbnails are purged each time the drawer is hidden, and the model is told it is off
        // screen.
        m_thumbnails->purge();
        if (m_drawerModel) {
            m_drawerModel->setOnScreen(false);
        }
    });
}

void AppDelegate::toggleDrawer()
{
    // Does nothing before the panel exists.
    if (!m_deckPanel) {
        return;
    }
    if (m_deckPanel->isShowing()) {
        hideDrawer(false);
    } else {
        showDrawer();
    }
}

void AppDelegate::showDrawer()
{
    if (!m_deckPanel) {
        return;
    }
    // The frontmost application is remembered before the models are made, so installDrawerModels
    // binds pastes to it and not to varnok itself.
    if (m_previousApp) {
        m_previousApp->rememberFrontmost();
    }
    if (m_storeKeeper && m_storeKeeper->store()) {
        // Fresh view state at every showing; the filters live in the deck and stay.
        installDrawerModels();
    }
    if (m_drawerModel) {
        m_drawerModel->setOnScreen(true);
    }
    // The drawer opens on the screen under the cursor, or on the primary screen when the cursor is
    // on none.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    m_deckPanel->showDrawer(screen ? screen : QGuiApplication::primaryScreen());
}

void AppDelegate::installDrawerModels()
{
    // The target is captured once, when the model is made; every paste from this model goes to
    // that application even if the focus moves afterwards.
    const std::optional<RunningApplication> target = previousApp();
    auto model = std::make_unique<DeckDrawerViewModel>(
        *m_deck, NotificationCenter::shared(),
        DeckDrawerViewModel::Actions{
            .paste = [this, target](const DeckItemPtr& item,
                                    bool plain) { m_paster->pasteItem(*item, plain, target); },
            .pasteText = [this, target](const QString& text) { m_paster->pasteCustomString(text, target); },
            .refreshAccessibility = [this] { m_settings->refreshAccessibilityStatus(); },
            .openSettings = [this] { hideDrawer(false, [this] { openSettings(); }); },
            .dismiss = [this](bool immediately) { hideDrawer(immediately); },
        });
    model->setSettings(m_settings.get());
    model->setPayloadReader(m_media.get());
    model->setAppIconLookup([files = m_desktopFiles](const QString& identity) {
        const auto entry = files->byId(identity);
        return entry && Icons::hasApplication(entry->icon);
    });
    auto bar = std::make_unique<TopControlBarViewModel>(*m_deck);
    bar->setUpdateAvailable(m_updates->availableUpdate().has_value());
    m_deckPanel->setBarModel(bar.get());
    // The old bar is deleted only later, once the panel already points at the new one, so the
    // panel never holds a deleted model.
    if (m_barModel) {
        m_barModel.release()->deleteLater();
    }
    m_barModel = std::move(bar);
    m_deckPanel->setViewModel(model.get());
    // The old model goes once the new one is in place (a key handler may still be running in it).
    if (m_drawerModel) {
        m_drawerModel.release()->deleteLater();
    }
    m_drawerModel = std::move(model);
}

// Without a panel the completion runs at once, so an action such as opening the settings still
// happens.
void AppDelegate::hideDrawer(bool immediately, std::function<void()> completion)
{
    if (m_deckPanel) {
        m_deckPanel->hideDrawer(immediately, std::move(completion));
    } else if (completion) {
        completion();
    }
}

void AppDelegate::setActivationPolicy(ActivationPolicy policy)
{
    // Only a real change emits the signal, so repeated calls with the same policy notify no one.
    if (m_policy != policy) {
        m_policy = policy;
        Q_EMIT activationPolicyChanged();
    }
}

void AppDelegate::runPermissionAlert(const QString& title, const QString& text, const QString& dismiss)
{
    setActivationPolicy(ActivationPolicy::regular);
    // Button 0 opens the privacy settings; closing the box counts as the dismiss button, as
    // runModal maps a close to the last one.
    const QStringList buttons{openPrivacySettingsButton, dismiss};
    qCInfo(lcApp).noquote() << "alert:" << title << "-" << text.section(u'\n', 0, 0) << "-"
                            << buttons.join(u'|');
    const int answer = m_platform.alerts->runModal(Alert{title, text, buttons, AppLogo::appLogo()});
    setActivationPolicy(ActivationPolicy::accessory);
    if (answer == 0) {
        openAccessibilitySettings();
    }
}

void AppDelegate::checkAccessibilityPermissionOnLaunch()
{
    // An already trusted process sees no alert.
    if (m_platform.trust->isTrusted()) {
        return;
    }
    // Trust is requested before the alert so the platform's own prompt, if it has one, comes up
    // with it.
    m_platform.trust->requestTrust();
    runPermissionAlert(launchAlertTitle, launchAlertText(m_platform.trust->missingText()),
                       QStringLiteral("Later"));
}

void AppDelegate::showAccessibilityBlockedNotice()
{
    runPermissionAlert(blockedNoticeTitle, blockedNoticeText(m_platform.trust->missingText()),
                       QStringLiteral("Got It"));
}

void AppDelegate::openAccessibilitySettings()
{
    m_platform.trust->requestTrust();
    // When the platform has no page to open, the settings window opens on its Privacy tab instead.
    if (!m_platform.trust->openSettingsPage()) {
        // Linux desktops have no page where such a permission is granted: varnok's own Privacy tab says what
        // is missing and what varnok does instead.
        openSettings();
        NotificationCenter::shared().post(Notifications::varnokSwitchSettingsTab, QStringLiteral("Privacy"));
    }
}

void AppDelegate::openSettings()
{
    // An existing window is brought forward instead of making a second one.
    setActivationPolicy(ActivationPolicy::regular);
    if (m_settingsWindow) {
        m_settingsWindow->bringForward();
        return;
    }
    auto* window = new SettingsWindow(m_applicationMenus, m_platform.settingsView, m_settings.get());
    // Deleted when closed; the recorder, update and statistics models are children of the window
    // and go with it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The view's state is made fresh with each window and goes with it.
    auto* recorder = new ShortcutRecorder(
        *m_settings, [this] { m_sounds->playCopySound(); }, window);
    recorder->setDesktopCommand(m_platform.desktopShortcutCommand);
    auto* updates = new UpdateStatusViewModel(*m_updates, window);
    auto* model = new SettingsWindowViewModel(
        *m_settings, NotificationCenter::shared(), m_updates->currentVersion(), recorder, updates,
        SettingsWindowViewModel::Actions{.startWindowMove = [window] { window->startSystemMove(); },
                                         .toggleZoom = [window] { window->toggleZoom(); }},
        window);
    // Each desktop feature becomes a map with title, detail and complete keys for the view.
    model->setStatistics(new StatisticsViewModel(*m_statistics, window));
    QVariantList features;
    for (const DesktopSupport::Feature& feature : m_platform.support.features) {
        features.append(QVariantMap{{QStringLiteral("title"), feature.title},
                                    {QStringLiteral("detail"), feature.detail},
                                    {QStringLiteral("complete"), feature.complete}});
    }
    model->setDesktopSupport(m_platform.support.session, features);
    model->setAutoPasteMissing(m_platform.trust->missingText());
    model->setAnalyticsHost(m_telemetry->endpoint().host());
    // The ignore-list chooser runs as a nested modal dialog over the settings window; its file
    // chooser starts in /usr/share/applications, accepts only one existing .desktop file, and
    // returns nothing when cancelled or when nothing is selected.
    model->setIgnoreApps(new IgnoreAppsViewModel(
        *m_settings, *m_appScanner,
        [this, window]() -> std::optional<QString> {
            // The installed applications by name; one elsewhere is chosen by its desktop file.
            AppChooserDialog chooser(
                m_appScanner->installedApps(),
                [window]() -> std::optional<QString> {
                    QFileDialog dialog(window, QStringLiteral("Add App"),
                                       QStringLiteral("/usr/share/applications"),
                                       QStringLiteral("Applications (*.desktop)"));
                    dialog.setFileMode(QFileDialog::ExistingFile);
                    dialog.setLabelText(QFileDialog::Accept, AppChooserDialog::acceptText);
                    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
                        return std::nullopt;
                    }
                    return dialog.selectedFiles().constFirst();
                },
                window);
            if (chooser.exec() != QDialog::Accepted || chooser.chosenPath().isEmpty()) {
                return std::nullopt;
            }
            return chooser.chosenPath();
        },
        window));
    model->setUpdateAvailable(m_updates->availableUpdate().has_value());
    // The model is the connection's context, so the connection ends when the window deletes the
    // model.
    connect(m_updates.get(), &UpdateManager::availableUpdateChanged, model,
            [this, model] { model->setUpdateAvailable(m_updates->availableUpdate().has_value()); });
    window->setViewModel(model);
    // Clears the pointer when the user closes the window, so the next openSettings makes a new
    // one.
    window->onWillClose = [this](SettingsWindow* closing) { windowWillClose(closing); };
    m_settingsWindow = window;
    window->bringForward();
}

void AppDelegate::closeSettings()
{
    // The pointer is cleared before close, so windowWillClose no longer sees this window as
    // current and does nothing; the policy is set right after instead.
    if (SettingsWindow* window = m_settingsWindow) {
        m_settingsWindow = nullptr;
        window->close();
    }
    setActivationPolicy(ActivationPolicy::accessory);
}

void AppDelegate::windowWillClose(SettingsWindow* window)
{
    // A window that is no longer the current one is ignored, so the policy is not changed for it.
    if (window && window == m_settingsWindow) {
        m_settingsWindow = nullptr;
        setActivationPolicy(ActivationPolicy::accessory);
    }
}

// Always reports the reopen as handled, whether a window existed or was made.
bool AppDelegate::applicationShouldHandleReopen()
{
    if (m_settingsWindow) {
        m_settingsWindow->bringForward();
    } else {
        openSettings();
    }
    return true;
}

AppDelegate::AboutOptions AppDelegate::aboutPanelOptions(const QString& shortVersion,
                                                         const QString& buildVersion)
{
    return AboutOptions{QStringLiteral("varnok"), AppLogo::appLogo(), shortVersion, buildVersion};
}

void AppDelegate::showAboutPanel()
{
    // The build number is shown in parentheses after the version.
    const AboutOptions options =
        aboutPanelOptions(m_updates->currentVersion(), QString::number(m_updates->currentBuildNumber()));
    auto* box = new QMessageBox(QMessageBox::NoIcon, options.applicationName,
                                QStringLiteral("<b>%1</b>").arg(options.applicationName), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("aboutPanel"));
    box->setInformativeText(
        QStringLiteral("Version %1 (%2)").arg(options.applicationVersion, options.version));
    if (!options.applicationIcon.isNull()) {
        box->setIconPixmap(QPixmap::fromImage(options.applicationIcon)
                               .scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // Not modal: shown, raised and activated, and deleted when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    box->raise();
    box->activateWindow();
}

void AppDelegate::quit()
{
    // Quit is reachable from the tray, the menus, the session bus and a failed start-up; the flag
    // makes only the first call act.
    if (m_quitting) {
        return;
    }
    m_quitting = true;
    Q_EMIT quitting();
    // Saving happens before the event loop ends.
    if (m_storeKeeper) {
        m_storeKeeper->saveAtQuit();
    }
    // Unconditionally: windows do not get to turn the quit down. Before the main event loop runs (a quit
    // while starting) this ends only the loop that runs now; main() then does not start its own. With no
    // loop running there is nothing to end.
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(0);
    }
}

void AppDelegate::showNotice(const QString& title, const QString& body, NoticeService::Delivery delivery)
{
    qCInfo(lcApp).noquote() << "notice:" << title << "-" << body;
    // The platform's notification service is tried first; before the tray exists the notice is
    // kept for it, afterwards it is shown as a tray message.
    if (m_platform.notices && m_platform.notices->show(title, body, delivery)) {
        return;
    }
    if (!m_statusMenu) {
        m_noticesForTray.append({title, body});
        return;
    }
    if (!m_statusMenu->showMessage(title, body)) {
        qCWarning(lcApp) << "the notice could not be shown: the desktop has no notifications and no tray";
    }
}

// The drawer hint prefers the desktop binding command, then the shortcut, then running the
// command. With no binding command, shortcut "Ctrl+Shift+V" and command "varnok" it reads "Press
// Ctrl+Shift+V or run “varnok toggle” to open the drawer of clips."
QString AppDelegate::noTrayNoticeText(const QString& shortcut, const QString& command,
                                      const QString& bindCommand)
{
    QString drawer;
    if (!bindCommand.isEmpty()) {
        drawer = QStringLiteral(
                     "Bind \u201C%1\u201D to a key in the desktop's keyboard settings to open the drawer "
                     "of clips, or run it.")
                     .arg(bindCommand);
    } else if (!shortcut.isEmpty()) {
        drawer = QStringLiteral("Press %1 or run \u201C%2 toggle\u201D to open the drawer of clips.")
                     .arg(shortcut, command);
    } else {
        drawer = QStringLiteral("Run \u201C%1 toggle\u201D to open the drawer of clips.").arg(command);
    }
    return QStringLiteral("This desktop shows no tray icons, so varnok has no icon to click. %1 "
                          "\u201C%2 settings\u201D opens the settings, \u201C%2 quit\u201D quits.")
        .arg(drawer, command);
}

void AppDelegate::sayHowToReachWithoutTray()
{
    // The platform's own check is preferred; Qt's tray check is used only when the platform has
    // none.
    const bool trayShown =
        m_platform.trayAvailable ? m_platform.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
    // Also skipped when a quit has begun during the grace period.
    if (trayShown || m_quitting) {
        return;
    }
    // The shortcut is named only when it was actually registered.
    const QString shortcut = m_shortcuts && m_shortcuts->isRegistered()
                                 ? KeyCodes::shortcutText(m_settings->drawerShortcutModifiers(),
                                                          m_settings->drawerShortcutKeyCode())
                                 : QString();
    const QString text = noTrayNoticeText(shortcut, selfCommand(), m_platform.desktopShortcutCommand);
    // Also where a notice may go unseen: on standard error of whoever started varnok.
    std::fprintf(stderr, "varnok: %s\n", qPrintable(text));
    std::fflush(stderr);
    showNotice(noTrayNoticeTitle, text);
}

#include "WaylandWorkspace.h"

#include "core/Logging.h"
#include "plasma-window-management-client.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

#include <QCoreApplication>
#include <QDateTime>

#include <wayland-client.h>

namespace {
constexpr uint32_t activatedState = ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
constexpr uint32_t plasmaActive = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE;
constexpr uint32_t plasmaNewestVersion = 16;

// Events of KDE's windows that the workspace does not need; every one must have a handler.
void ignore(void*, org_kde_plasma_window*) {}
void ignoreText(void*, org_kde_plasma_window*, const char*) {}
void ignoreTexts(void*, org_kde_plasma_window*, const char*, const char*) {}
void ignoreNumber(void*, org_kde_plasma_window*, int32_t) {}
void ignoreUnsigned(void*, org_kde_plasma_window*, uint32_t) {}
void ignoreParent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}
void ignoreGeometry(void*, org_kde_plasma_window*, int32_t, int32_t, uint32_t, uint32_t) {}
void ignoreShowDesktop(void*, org_kde_plasma_window_management*, uint32_t) {}
void ignoreStacking(void*, org_kde_plasma_window_management*, wl_array*) {}
void ignoreStackingUuids(void*, org_kde_plasma_window_management*, const char*) {}
} // namespace

WaylandWorkspace::WaylandWorkspace(QObject* parent)
    : Workspace(parent)
{
}

WaylandWorkspace::~WaylandWorkspace()
{
    disconnectDisplay();
}

void WaylandWorkspace::registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                      uint32_t version)
{
    auto* self = static_cast<WaylandWorkspace*>(data);
    const QByteArray wanted(interface);
    if (wanted == "wl_seat" && !self->m_seat) {
        self->m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (wanted == zwlr_foreign_toplevel_manager_v1_interface.name && !self->m_manager) {
        self->m_manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min<uint32_t>(version, 3)));
    } else if (wanted == org_kde_plasma_window_management_interface.name && !self->m_plasma) {
        self->m_plasmaVersion = std::min(version, plasmaNewestVersion);
        self->m_plasma = static_cast<org_kde_plasma_window_management*>(wl_registry_bind(
            registry, name, &org_kde_plasma_window_management_interface, self->m_plasmaVersion));
    }
}

void WaylandWorkspace::registryGlobalRemove(void*, wl_registry*, uint32_t) {}

bool WaylandWorkspace::start()
{
    static const wl_registry_listener registryListener{&registryGlobal, &registryGlobalRemove};
    static const zwlr_foreign_toplevel_manager_v1_listener managerListener{&managerToplevel,
                                                                           &managerFinished};
    static const org_kde_plasma_window_management_listener plasmaListener{
        &ignoreShowDesktop, &plasmaWindow, &ignoreStacking, &ignoreStackingUuids, &plasmaWindowWithUuid};
    m_display = wl_display_connect(nullptr);
    if (!m_display) {
        return false;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    wl_display_roundtrip(m_display);
    if (m_manager && m_seat) {
        // Both listed: the wlroots protocol, which the compositor gives any client.
        if (m_plasma) {
            org_kde_plasma_window_management_destroy(m_plasma);
            m_plasma = nullptr;
        }
        zwlr_foreign_toplevel_manager_v1_add_listener(m_manager, &managerListener, this);
    } else if (m_plasma) {
        org_kde_plasma_window_management_add_listener(m_plasma, &plasmaListener, this);
    } else {
        qCInfo(lcPlatform) << "workspace: the compositor does not list its windows";
        disconnectDisplay();
        return false;
    }
    // The windows already open, with their states.
    wl_display_roundtrip(m_display);
    wl_display_roundtrip(m_display);
    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        if (wl_display_dispatch(m_display) < 0) {
            qCWarning(lcPlatform) << "workspace: the connection to the compositor broke";
            m_notifier->setEnabled(false);
            return;
        }
        dispatch();
    });
    dispatch();
    return true;
}

void WaylandWorkspace::dispatch()
{
    wl_display_dispatch_pending(m_display);
    wl_display_flush(m_display);
}

void WaylandWorkspace::disconnectDisplay()
{
    if (!m_display) {
        return;
    }
    m_notifier.reset();
    for (auto it = m_toplevels.cbegin(); it != m_toplevels.cend(); ++it) {
        if (it->plasma) {
            org_kde_plasma_window_destroy(static_cast<org_kde_plasma_window*>(it.key()));
        } else {
            zwlr_foreign_toplevel_handle_v1_destroy(static_cast<zwlr_foreign_toplevel_handle_v1*>(it.key()));
        }
    }
    m_toplevels.clear();
    if (m_manager) {
        zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
    }
    if (m_plasma) {
        org_kde_plasma_window_management_destroy(m_plasma);
    }
    if (m_seat) {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_seat));
    }
    if (m_registry) {
        wl_registry_destroy(m_registry);
    }
    wl_display_disconnect(m_display);
    m_display = nullptr;
    m_manager = nullptr;
    m_plasma = nullptr;
    m_seat = nullptr;
    m_registry = nullptr;
}

void WaylandWorkspace::managerToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                                       zwlr_foreign_toplevel_handle_v1* handle)
{
    static const zwlr_foreign_toplevel_handle_v1_listener handleListener{
        &handleTitle, &handleAppId, &handleOutputEnter, &handleOutputLeave,
        &handleState, &handleDone,  &handleClosed,      &handleParent};
    auto* self = static_cast<WaylandWorkspace*>(data);
    Toplevel toplevel;
    toplevel.id = self->m_nextId++;
    self->m_toplevels.insert(handle, toplevel);
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, self);
}

void WaylandWorkspace::managerFinished(void* data, zwlr_foreign_toplevel_manager_v1*)
{
    auto* self = static_cast<WaylandWorkspace*>(data);
    qCWarning(lcPlatform) << "workspace: the compositor stopped listing its windows";
    self->m_front.reset();
}

void WaylandWorkspace::handleTitle(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* title)
{
    auto* self = static_cast<WaylandWorkspace*>(data);
    if (auto it = self->m_toplevels.find(handle); it != self->m_toplevels.end()) {
        it->pendingTitle = QString::fromUtf8(title);
    }
}

void WaylandWorkspace::handleAppId(void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId)
{
    auto* self = static_cast<WaylandWorkspace*>(data);
    if (auto it = self->m_toplevels.find(handle); it != self->m_toplevels.end()) {
        it->pendingAppId = QString::fromUtf8(appId);
    }
}

void WaylandWorkspace::handleState(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* state)
{
    auto* self = static_cast<WaylandWorkspace*>(data);
    if (auto it = self->m_toplevels.find(handle); it != self->m_toplevels.end()) {
        bool activated = false;
        const auto* states = static_cast<const uint32_t*>(state->data);
        for (size_t i = 0; i < state->size / sizeof(uint32_t); ++i) {
            activated |= states[i] == activatedState;
        }
        it->pendingActivated = activated;
    }
}

void WaylandWorkspace::handleDone(void* data, zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* self = static_cast<WaylandWorkspace*>(data);
    if (auto it = self->m_toplevels.find(handle); it != self->m_toplevels.end()) {
        it->appId = it->pendingAppId;
        it->title = it->pendingTitle;
        it->activated = it->pendingActivated;
        self->refreshFront();
    }
}

void WaylandWorkspace::handleClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* self = static_cast<WaylandWorkspace*>(data);
    if (const auto it = self->m_toplevels.constFind(handle); it != self->m_toplevels.cend()) {
        self->m_closed.insert(it->id);
        self->m_toplevels.erase(it);
    }
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    self->refreshFront();
}

QString WaylandWorkspace::protocol() const
{
    if (m_manager) {
        return QString::fromLatin1(zwlr_foreign_toplevel_manager_v1_interface.name);
    }
    return m_plasma ? QString::fromLatin1(org_kde_plasma_window_management_interface.name) : QString();
}

void WaylandWorkspace::plasmaWindow(void* data, org_kde_plasma_window_management* manager, uint32_t id)
{
    auto* self = static_cast<WaylandWorkspace*>(data);
    // From the version that names windows by uuid on, each window is also announced with its uuid.
    if (self->m_plasmaVersion < ORG_KDE_PLASMA_WINDOW_MANAGEMENT_WINDOW_WITH_UUID_SINCE_VERSION) {
        self->addPlasmaWindow(org_kde_plasma_window_management_get_window(manager, id));
    }
}

void WaylandWorkspace::plasmaWindowWithUuid(void* data, org_kde_plasma_window_management* manager, uint32_t,
                                            const char* uuid)
{
    static_cast<WaylandWorkspace*>(data)->addPlasmaWindow(
        org_kde_plasma_window_management_get_window_by_uuid(manager, uuid));
}

void WaylandWorkspace::addPlasmaWindow(org_kde_plasma_window* window)
{
    static const org_kde_plasma_window_listener windowListener{
        .title_changed = &plasmaTitle,
        .app_id_changed = &plasmaAppId,
        .state_changed = &plasmaState,
        .virtual_desktop_changed = &ignoreNumber,
        .themed_icon_name_changed = &ignoreText,
        .unmapped = &plasmaUnmapped,
        .initial_state = &ignore,
        .parent_window = &ignoreParent,
        .geometry = &ignoreGeometry,
        .icon_changed = &ignore,
        .pid_changed = &ignoreUnsigned,
        .virtual_desktop_entered = &ignoreText,
        .virtual_desktop_left = &ignoreText,
        .application_menu = &ignoreTexts,
        .activity_entered = &ignoreText,
        .activity_left = &ignoreText,
        .resource_name_changed = &ignoreText,
    };
    Toplevel toplevel;
    toplevel.id = m_nextId++;
    toplevel.plasma = true;
    m_toplevels.insert(window, toplevel);
    org_kde_plasma_window_add_listener(window, &windowListener, this);
}

void WaylandWorkspace::plasmaTitle(void* data, org_kde_plasma_window* window, const char* title)
{
    auto* self = static_cast<WaylandWorkspace*>(data);
    if (auto it = self->m_toplevels.find(window); it != self->m_toplevels.end()) {
        it->title = QString::fromUtf8(title);
    }
}

void WaylandWorkspace::plasmaAppId(void* data, org_kde_plasma_window* window, const char* appId)
{
    auto* self = static_cast<WaylandWorkspace*>(data);
    if (auto it = self->m_toplevels.find(window); it != self->m_toplevels.end()) {
        it->appId = QString::fromUtf8(appId);
        self->refreshFront();
    }
}

void WaylandWorkspace::plasmaState(void* data, org_kde_plasma_window* window, uint32_t flags)
{
    auto* self = static_cast<WaylandWorkspace*>(data);
    if (auto it = self->m_toplevels.find(window); it != self->m_toplevels.end()) {
        it->activated = (flags & plasmaActive) != 0;
        self->refreshFront();
    }
}

void WaylandWorkspace::plasmaUnmapped(void* data, org_kde_plasma_window* window)
{
    auto* self = static_cast<WaylandWorkspace*>(data);
    if (const auto it = self->m_toplevels.constFind(window); it != self->m_toplevels.cend()) {
        self->m_closed.insert(it->id);
        self->m_toplevels.erase(it);
    }
    if (self->m_plasmaVersion >= ORG_KDE_PLASMA_WINDOW_DESTROY_SINCE_VERSION) {
        org_kde_plasma_window_destroy(window);
    } else {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(window));
    }
    self->refreshFront();
}

void WaylandWorkspace::refreshFront()
{
    // A window's title changes often (a terminal's with every command); its application is looked up only
    // when another window, or another app_id, comes to the front.
    const Toplevel* active = nullptr;
    for (const Toplevel& toplevel : std::as_const(m_toplevels)) {
        if (toplevel.activated) {
            active = &toplevel;
            break;
        }
    }
    const std::pair<quint64, QString> activeKey{active ? active->id : 0, active ? active->appId : QString()};
    if (activeKey == m_activeKey) {
        return;
    }
    m_activeKey = activeKey;
    const std::optional<RunningApplication> front =
        active ? std::optional<RunningApplication>(applicationFor(*active)) : std::nullopt;
    if (front == m_front) {
        return;
    }
    m_front = front;
    if (front) {
        qCInfo(lcPlatform) << "workspace: in front:" << front->bundleIdentifier;
        Q_EMIT applicationActivated(*front);
    }
}

RunningApplication WaylandWorkspace::applicationFor(const Toplevel& toplevel)
{
    RunningApplication app;
    app.windowId = toplevel.id;
    if (toplevel.appId == currentApplication().bundleIdentifier) {
        RunningApplication self = currentApplication();
        self.windowId = toplevel.id;
        return self;
    }
    // The app_id of a native client is its desktop-file id (or should be); an XWayland window shows its
    // window class instead.
    const auto entry = m_desktopFiles.forWindow(toplevel.appId, toplevel.appId, toplevel.appId);
    if (entry) {
        app.bundleIdentifier = entry->id;
        app.localizedName = entry->name.isEmpty() ? entry->id : entry->name;
    } else {
        app.bundleIdentifier = toplevel.appId;
        app.localizedName = toplevel.appId.isEmpty() ? toplevel.title : toplevel.appId;
    }
    return app;
}

RunningApplication WaylandWorkspace::currentApplication() const
{
    return {QStringLiteral("varnok"), QStringLiteral("varnok"), QCoreApplication::applicationPid(), 0};
}

bool WaylandWorkspace::isTerminated(const RunningApplication& app) const
{
    return app.windowId != 0 && m_closed.contains(app.windowId);
}

void WaylandWorkspace::activate(const RunningApplication& app)
{
    for (auto it = m_toplevels.cbegin(); it != m_toplevels.cend(); ++it) {
        if (it->id == app.windowId) {
            if (it->plasma) {
                org_kde_plasma_window_set_state(static_cast<org_kde_plasma_window*>(it.key()), plasmaActive,
                                                plasmaActive);
            } else {
                zwlr_foreign_toplevel_handle_v1_activate(
                    static_cast<zwlr_foreign_toplevel_handle_v1*>(it.key()), m_seat);
            }
            wl_display_flush(m_display);
            return;
        }
    }
}

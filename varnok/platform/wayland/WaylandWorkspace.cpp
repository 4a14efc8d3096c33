#include "WaylandWorkspace.h"

#include "core/Logging.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

#include <QCoreApplication>
#include <QDateTime>

#include <wayland-client.h>

namespace {
constexpr uint32_t activatedState = ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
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
    }
}

void WaylandWorkspace::registryGlobalRemove(void*, wl_registry*, uint32_t) {}

bool WaylandWorkspace::start()
{
    static const wl_registry_listener registryListener{&registryGlobal, &registryGlobalRemove};
    static const zwlr_foreign_toplevel_manager_v1_listener managerListener{&managerToplevel,
                                                                           &managerFinished};
    m_display = wl_display_connect(nullptr);
    if (!m_display) {
        return false;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    wl_display_roundtrip(m_display);
    if (!m_manager || !m_seat) {
        qCInfo(lcPlatform) << "workspace: the compositor does not list its windows";
        disconnectDisplay();
        return false;
    }
    zwlr_foreign_toplevel_manager_v1_add_listener(m_manager, &managerListener, this);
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
        zwlr_foreign_toplevel_handle_v1_destroy(it.key());
    }
    m_toplevels.clear();
    if (m_manager) {
        zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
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
            zwlr_foreign_toplevel_handle_v1_activate(it.key(), m_seat);
            wl_display_flush(m_display);
            return;
        }
    }
}

#pragma once

#include "platform/Workspace.h"
#include "platform/xdg/DesktopFileIndex.h"

#include <QHash>
#include <QSet>
#include <QSocketNotifier>

#include <memory>
#include <utility>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;
struct org_kde_plasma_window_management;
struct org_kde_plasma_window;

// The windows of a Wayland session as the compositor lists them, on a connection of its own, through
// wlr-foreign-toplevel-management (wlroots compositors) or else KDE's plasma-window-management: the active
// one names the application in front (its app_id, mapped to the desktop file as on X11), and activating
// one gives that application the keyboard back.
class WaylandWorkspace : public Workspace {
    Q_OBJECT
public:
    explicit WaylandWorkspace(QObject* parent = nullptr);
    ~WaylandWorkspace() override;

    // Connects; false when the compositor does not list its windows (the caller takes another workspace).
    bool start();
    // The protocol the windows are listed through, once started.
    QString protocol() const;

    std::optional<RunningApplication> frontmostApplication() const override { return m_front; }
    RunningApplication currentApplication() const override;
    bool isTerminated(const RunningApplication& app) const override;
    void activate(const RunningApplication& app) override;

private:
    struct Toplevel {
        quint64 id = 0;      // ours, reported as the window id
        bool plasma = false; // an org_kde_plasma_window, else a wlr handle
        QString appId;
        QString title;
        bool activated = false;
        // What the compositor has announced since its last "done".
        QString pendingAppId;
        QString pendingTitle;
        bool pendingActivated = false;
    };

    static void registryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                               uint32_t version);
    static void registryGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    static void managerToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                                zwlr_foreign_toplevel_handle_v1*);
    static void managerFinished(void* data, zwlr_foreign_toplevel_manager_v1*);
    static void handleTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title);
    static void handleAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId);
    static void handleOutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, struct wl_output*) {}
    static void handleOutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, struct wl_output*) {}
    static void handleState(void* data, zwlr_foreign_toplevel_handle_v1*, struct wl_array* state);
    static void handleDone(void* data, zwlr_foreign_toplevel_handle_v1*);
    static void handleClosed(void* data, zwlr_foreign_toplevel_handle_v1*);
    static void handleParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
    // KDE's windows: every change comes on its own, with no "done" after it.
    static void plasmaWindow(void* data, org_kde_plasma_window_management*, uint32_t id);
    static void plasmaWindowWithUuid(void* data, org_kde_plasma_window_management*, uint32_t id,
                                     const char* uuid);
    void addPlasmaWindow(org_kde_plasma_window* window);
    static void plasmaTitle(void* data, org_kde_plasma_window*, const char* title);
    static void plasmaAppId(void* data, org_kde_plasma_window*, const char* appId);
    static void plasmaState(void* data, org_kde_plasma_window*, uint32_t flags);
    static void plasmaUnmapped(void* data, org_kde_plasma_window*);

    void dispatch();
    void disconnectDisplay();
    // The front application from the toplevels' states.
    void refreshFront();
    RunningApplication applicationFor(const Toplevel& toplevel);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    zwlr_foreign_toplevel_manager_v1* m_manager = nullptr;
    org_kde_plasma_window_management* m_plasma = nullptr;
    uint32_t m_plasmaVersion = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<void*, Toplevel> m_toplevels; // by the window's proxy
    quint64 m_nextId = 1;
    QSet<quint64> m_closed; // ids of toplevels that have gone
    DesktopFileIndex m_desktopFiles;
    std::optional<RunningApplication> m_front;
    std::pair<quint64, QString> m_activeKey{0,
                                            {}}; // the activated toplevel and its app_id, as last looked up
};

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

// The windows of a Wayland session as the compositor lists them through wlr-foreign-toplevel-management, on
// a connection of its own: the active one names the application in front (its app_id, mapped to the
// desktop file as on X11), and activating one gives that application the keyboard back.
class WaylandWorkspace : public Workspace {
    Q_OBJECT
public:
    explicit WaylandWorkspace(QObject* parent = nullptr);
    ~WaylandWorkspace() override;

    // Connects; false when the compositor does not list its windows (the caller takes another workspace).
    bool start();

    std::optional<RunningApplication> frontmostApplication() const override { return m_front; }
    RunningApplication currentApplication() const override;
    bool isTerminated(const RunningApplication& app) const override;
    void activate(const RunningApplication& app) override;

private:
    struct Toplevel {
        quint64 id = 0; // ours, reported as the window id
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

    void dispatch();
    void disconnectDisplay();
    // The front application from the toplevels' states.
    void refreshFront();
    RunningApplication applicationFor(const Toplevel& toplevel);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    zwlr_foreign_toplevel_manager_v1* m_manager = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<zwlr_foreign_toplevel_handle_v1*, Toplevel> m_toplevels;
    quint64 m_nextId = 1;
    QSet<quint64> m_closed; // ids of toplevels that have gone
    DesktopFileIndex m_desktopFiles;
    std::optional<RunningApplication> m_front;
    std::pair<quint64, QString> m_activeKey{0,
                                            {}}; // the activated toplevel and its app_id, as last looked up
};

/*
 * Tests WaylandWorkspace against StandInPlasma, a Wayland server on its own thread that offers
 * only the plasma window management global, or no global at all. The server thread dispatches
 * client requests, then runs the tasks queued by run(), then flushes. The test changes windows
 * only through run(), so m_windows and m_managers are touched by that one thread alone. Each test
 * points WAYLAND_DISPLAY at the server's socket before starting the workspace, and that socket
 * sits in a temporary XDG_RUNTIME_DIR.
 */
#include "platform/wayland/WaylandWorkspace.h"

#include "plasma-window-management-server.h"

#include <QTemporaryDir>
#include <QtTest>

#include <wayland-server.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A compositor that lists its windows as KDE's does (plasma-window-management and nothing else), on a
// thread of its own. The test changes its windows through run(), which takes effect on that thread.
class StandInPlasma {
public:
    // A window as the server keeps it. resources holds every window object a client got for it, so
    // state changes and unmapping reach each one. activationRequests counts set_state calls that
    // ask for the active state.
    struct Window {
        QByteArray uuid;
        QByteArray appId;
        bool active = false;
        std::vector<wl_resource*> resources;
        int activationRequests = 0;
    };

    // Creates the display and an automatically named socket in XDG_RUNTIME_DIR, adds the window
    // management global at version 16 when asked, and only then starts the loop thread.
    explicit StandInPlasma(bool listsWindows)
    {
        m_display = wl_display_create();
        m_socket = wl_display_add_socket_auto(m_display);
        if (listsWindows) {
            wl_global_create(m_display, &org_kde_plasma_window_management_interface, 16, this, &bindManager);
        }
        m_thread = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(m_display);
            while (!m_stop) {
                // Waits at most 10 ms for client requests, so a queued task waits about that long
                // at most before it runs.
                wl_event_loop_dispatch(loop, 10);
                std::vector<std::function<void()>> pending;
                {
                    std::lock_guard lock(m_mutex);
                    // Swapping under the lock lets the tasks run without holding it, so other
                    // callers can queue while they execute.
                    pending.swap(m_pending);
                }
                for (auto& task : pending) {
                    task();
                }
                // Sends the events that requests and tasks produced; without this they would wait
                // in the clients' buffers.
                wl_display_flush_clients(m_display);
            }
        });
    }
    // Stops and joins the loop before destroying the clients and the display, so the thread never
    // dispatches on a display being torn down.
    ~StandInPlasma()
    {
        m_stop = true;
        m_thread.join();
        wl_display_destroy_clients(m_display);
        wl_display_destroy(m_display);
    }
    const char* socket() const { return m_socket; }

    // Runs TASK on the compositor's thread and waits for it.
    void run(std::function<void()> task)
    {
        // done lives on this stack and the task captures it by reference. The busy wait keeps both
        // alive until the loop thread has set it.
        std::atomic<bool> done = false;
        {
            std::lock_guard lock(m_mutex);
            m_pending.push_back([&] {
                task();
                done = true;
            });
        }
        while (!done) {
            std::this_thread::yield();
        }
    }

    // Adds the window and announces its uuid to every bound manager. The number sent is its
    // 1-based position, the same number bindManager sends to managers bound later.
    void map(const QByteArray& uuid, const QByteArray& appId, bool active)
    {
        run([&] {
            m_windows.push_back(Window{uuid, appId, active, {}, 0});
            for (wl_resource* manager : m_managers) {
                org_kde_plasma_window_management_send_window_with_uuid(manager, m_windows.size(),
                                                                       uuid.constData());
            }
        });
    }
    // Makes only the named window active and every other inactive. It sends each window's new
    // state to all its resources, so a client sees both the loss and the gain of focus.
    void focus(const QByteArray& uuid)
    {
        run([&] {
            for (Window& window : m_windows) {
                window.active = window.uuid == uuid;
                for (wl_resource* resource : window.resources) {
                    org_kde_plasma_window_send_state_changed(resource, stateOf(window));
                }
            }
        });
    }
    // Sends unmapped to the window's resources but keeps the Window, so activationRequests can
    // still read its count.
    void unmap(const QByteArray& uuid)
    {
        run([&] {
            for (Window& window : m_windows) {
                if (window.uuid == uuid) {
                    for (wl_resource* resource : window.resources) {
                        org_kde_plasma_window_send_unmapped(resource);
                    }
                }
            }
        });
    }
    // Reads the count on the loop thread, where set_state changes it; it is 0 if no window has
    // that uuid.
    int activationRequests(const QByteArray& uuid)
    {
        int requests = 0;
        run([&] {
            for (const Window& window : m_windows) {
                if (window.uuid == uuid) {
                    requests = window.activationRequests;
                }
            }
        });
        return requests;
    }

private:
    // Every window is closeable; an active one also carries the active flag.
    static uint32_t stateOf(const Window& window)
    {
        return ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_CLOSEABLE |
               (window.active ? ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE : 0);
    }

    // Makes the manager resource for a client that binds and remembers it so later maps reach it.
    // It also announces every window already mapped. The destructor drops it from m_managers when
    // the resource goes away.
    static void bindManager(wl_client* client, void* data, uint32_t version, uint32_t id)
    {
        // Only get_window_by_uuid creates windows; show_desktop and get_window are ignored.
        static const struct org_kde_plasma_window_management_interface implementation {
            .show_desktop = [](wl_client*, wl_resource*, uint32_t) {},
            .get_window = [](wl_client*, wl_resource*, uint32_t, uint32_t) {},
            .get_window_by_uuid = &getWindow,
        };
        auto* self = static_cast<StandInPlasma*>(data);
        wl_resource* manager =
            wl_resource_create(client, &org_kde_plasma_window_management_interface, version, id);
        wl_resource_set_implementation(manager, &implementation, self, [](wl_resource* resource) {
            auto* owner = static_cast<StandInPlasma*>(wl_resource_get_user_data(resource));
            std::erase(owner->m_managers, resource);
        });
        self->m_managers.push_back(manager);
        for (size_t i = 0; i < self->m_windows.size(); ++i) {
            org_kde_plasma_window_management_send_window_with_uuid(manager, i + 1,
                                                                   self->m_windows[i].uuid.constData());
        }
    }

    // Makes a window resource at the manager's version. For a known uuid it is tied to that
    // Window, added to its resources, and sent title, app id, state and initial_state, the last
    // marking the description complete.
    static void getWindow(wl_client* client, wl_resource* manager, uint32_t id, const char* uuid)
    {
        static const struct org_kde_plasma_window_interface implementation {
            .set_state =
                [](wl_client*, wl_resource* resource, uint32_t flags, uint32_t state) {
                    auto* window = static_cast<Window*>(wl_resource_get_user_data(resource));
                    // Counts only a request that both marks the active flag as changing and sets
                    // it. For example, flags and state both holding the active bit count once,
                    // while a request that clears the flag does not.
                    if (flags & state & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE) {
                        ++window->activationRequests;
                    }
                },
            .destroy = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
        };
        auto* self = static_cast<StandInPlasma*>(wl_resource_get_user_data(manager));
        wl_resource* resource = wl_resource_create(client, &org_kde_plasma_window_interface,
                                                   wl_resource_get_version(manager), id);
        for (Window& window : self->m_windows) {
            if (window.uuid == uuid) {
                // The destructor removes the resource from its Window, so later focus and unmap
                // events never reach a destroyed resource.
                wl_resource_set_implementation(resource, &implementation, &window, [](wl_resource* gone) {
                    auto* of = static_cast<Window*>(wl_resource_get_user_data(gone));
                    std::erase(of->resources, gone);
                });
                window.resources.push_back(resource);
                org_kde_plasma_window_send_title_changed(resource,
                                                         ("a window of " + window.appId).constData());
                org_kde_plasma_window_send_app_id_changed(resource, window.appId.constData());
                org_kde_plasma_window_send_state_changed(resource, stateOf(window));
                org_kde_plasma_window_send_initial_state(resource);
                return;
            }
        }
        // A uuid that no window has is answered with unmapped straight away.
        wl_resource_set_implementation(resource, &implementation, nullptr, nullptr);
        org_kde_plasma_window_send_unmapped(resource);
    }

    wl_display* m_display = nullptr;
    const char* m_socket = nullptr;
    std::thread m_thread;
    // Checked by the loop thread on each round and set by the destructor.
    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_pending;
    // Bound manager resources; map() announces each new window to every one of them.
    std::vector<wl_resource*> m_managers;
    std::deque<Window> m_windows; // the windows' addresses are the resources' user data
};

class TestWaylandWorkspace : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;

private Q_SLOTS:
    void initTestCase()
    {
        // wl_display_add_socket_auto creates the server's socket in this directory, and the
        // workspace's client looks for it here.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        // No desktop file names these windows: the application is its app_id.
        qputenv("XDG_DATA_HOME", m_runtime.path().toLocal8Bit());
        qputenv("XDG_DATA_DIRS", m_runtime.path().toLocal8Bit());
    }

    // On a compositor with KDE's window list: the active window names the application in front, a change of
    // focus is announced, activating asks the compositor to make that window active, and a window that went
    // stays gone.
    void plasmaWindows()
    {
        // Windows mapped before the workspace connects reach it through the list bindManager
        // sends.
        StandInPlasma compositor(true);
        compositor.map("uuid-editor", "org.kde.kate", true);
        compositor.map("uuid-terminal", "org.kde.konsole", false);
        // Set before start(), so the workspace connects to this server.
        qputenv("WAYLAND_DISPLAY", compositor.socket());
        WaylandWorkspace workspace;
        QVERIFY(workspace.start());
        QCOMPARE(workspace.protocol(), QStringLiteral("org_kde_plasma_window_management"));
        // The window list arrives asynchronously, so this waits until the active window has been
        // described.
        QTRY_VERIFY(workspace.frontmostApplication());
        const RunningApplication editor = *workspace.frontmostApplication();
        QCOMPARE(editor.bundleIdentifier, QStringLiteral("org.kde.kate"));

        std::vector<RunningApplication> activated;
        connect(&workspace, &Workspace::applicationActivated, this,
                [&](const RunningApplication& app) { activated.push_back(app); });
        // Focus moves to the terminal, and applicationActivated must be emitted once for it.
        compositor.focus("uuid-terminal");
        QTRY_COMPARE(activated.size(), size_t(1));
        const RunningApplication terminal = activated.front();
        QCOMPARE(terminal.bundleIdentifier, QStringLiteral("org.kde.konsole"));
        QCOMPARE(workspace.frontmostApplication()->bundleIdentifier, QStringLiteral("org.kde.konsole"));

        // Activation arrives as set_state on the editor's window resource and is counted by the
        // server; the terminal gets none.
        workspace.activate(editor);
        QTRY_COMPARE(compositor.activationRequests("uuid-editor"), 1);
        QCOMPARE(compositor.activationRequests("uuid-terminal"), 0);

        QVERIFY(!workspace.isTerminated(terminal));
        // After the unmapped event the terminal counts as terminated. It was the only active
        // window, so nothing is frontmost any more.
        compositor.unmap("uuid-terminal");
        QTRY_VERIFY(workspace.isTerminated(terminal));
        QVERIFY(!workspace.isTerminated(editor));
        QVERIFY(!workspace.frontmostApplication());
        // A window mapped later is listed as well.
        compositor.map("uuid-browser", "firefox", false);
        // Focusing the new window must give the second applicationActivated, which needs the
        // workspace to have asked for that window's resource.
        compositor.focus("uuid-browser");
        QTRY_COMPARE(activated.size(), size_t(2));
        QCOMPARE(activated.back().bundleIdentifier, QStringLiteral("firefox"));
    }

    // A compositor that lists no windows: the workspace says so and the caller takes another.
    void noWindowList()
    {
        // With no window management global offered, start() has nothing to use and returns false.
        StandInPlasma compositor(false);
        qputenv("WAYLAND_DISPLAY", compositor.socket());
        WaylandWorkspace workspace;
        QVERIFY(!workspace.start());
    }
};

QTEST_GUILESS_MAIN(TestWaylandWorkspace)
#include "tst_WaylandWorkspace.moc"

#pragma once

#include "XcbHandles.h"
#include "platform/Workspace.h"
#include "platform/xdg/DesktopFileIndex.h"

#include <QSocketNotifier>

#include <memory>

// Follows the window manager's _NET_ACTIVE_WINDOW on a connection of its own and names the application
// behind the active window by its desktop file.
class X11Workspace : public Workspace {
    Q_OBJECT
public:
    explicit X11Workspace(QObject* parent = nullptr);
    ~X11Workspace() override;

    std::optional<RunningApplication> frontmostApplication() const override { return m_front; }
    RunningApplication currentApplication() const override;
    bool isTerminated(const RunningApplication& app) const override;
    void activate(const RunningApplication& app) override;

    // The identity of the application that owns a window.
    std::optional<RunningApplication> applicationForWindow(xcb_window_t window);

private:
    void processEvents();
    void refreshActiveWindow();

    XcbConnection m_connection;
    std::unique_ptr<QSocketNotifier> m_notifier;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    xcb_atom_t m_wmPid = XCB_ATOM_NONE;
    xcb_atom_t m_gtkApplicationId = XCB_ATOM_NONE;
    xcb_atom_t m_utf8String = XCB_ATOM_NONE;
    xcb_atom_t m_supportingWmCheck = XCB_ATOM_NONE;
    DesktopFileIndex m_desktopFiles;
    std::optional<RunningApplication> m_front;
    xcb_window_t m_frontWindow = XCB_WINDOW_NONE; // watched for its destruction
};

/*
 * Listens to the workspace's activation signal and seeds itself from the frontmost application at
 * construction. Activations of varnok itself are skipped, so the remembered application is the
 * last other one.
 */
#include "PreviousAppTracker.h"

#include "platform/Workspace.h"

#include <QTimer>

PreviousAppTracker::PreviousAppTracker(Workspace& workspace, QObject* parent)
    : QObject(parent)
    , m_workspace(workspace)
{
    connect(&m_workspace, &Workspace::applicationActivated, this, [this](const RunningApplication& app) {
        if (!isOwn(app)) {
            // The assignment is queued to the event loop, so previousApp() still returns the
            // earlier application until the current signal dispatch returns.
            QTimer::singleShot(0, this, [this, app] { m_previousApp = app; });
        }
    });
    rememberFrontmost();
}

bool PreviousAppTracker::isOwn(const RunningApplication& app) const
{
    // An application without an identifier is never taken for ours.
    return !app.bundleIdentifier.isEmpty() &&
           app.bundleIdentifier == m_workspace.currentApplication().bundleIdentifier;
}

void PreviousAppTracker::rememberFrontmost()
{
    const auto front = m_workspace.frontmostApplication();
    if (!front || !isOwn(*front)) {
        // When no application is in front, the remembered one is cleared.
        m_previousApp = front;
    }
}

#pragma once

#include "platform/RunningApplication.h"

#include <QObject>

#include <optional>

class Workspace;

// Remembers the last application other than ours that became active: where pastes go back to.
class PreviousAppTracker : public QObject {
    Q_OBJECT
public:
    explicit PreviousAppTracker(Workspace& workspace, QObject* parent = nullptr);

    const std::optional<RunningApplication>& previousApp() const { return m_previousApp; }
    // Takes the application in front now, unless it is this one (then the earlier one stays).
    void rememberFrontmost();

private:
    bool isOwn(const RunningApplication& app) const;

    Workspace& m_workspace;
    std::optional<RunningApplication> m_previousApp;
};

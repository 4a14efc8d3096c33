#pragma once

#include "RunningApplication.h"

#include <QObject>

#include <optional>

class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Workspace() override = default;

    // The application whose window is active, or nothing when no window is.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // The identity this process reports for itself.
    virtual RunningApplication currentApplication() const = 0;
    // True once the application has gone (its window closed or its process ended).
    virtual bool isTerminated(const RunningApplication& app) const = 0;
    // Brings the application's window to the front and gives it the keyboard focus.
    virtual void activate(const RunningApplication& app) = 0;

Q_SIGNALS:
    void applicationActivated(const RunningApplication& app);
};

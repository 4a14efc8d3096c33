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

Q_SIGNALS:
    void applicationActivated(const RunningApplication& app);
};

#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QSet>

class FakeWorkspace : public Workspace {
    Q_OBJECT
public:
    using Workspace::Workspace;

    std::optional<RunningApplication> frontmostApplication() const override { return m_front; }
    RunningApplication currentApplication() const override
    {
        return {QStringLiteral("varnok"), QStringLiteral("varnok"), 1, 0};
    }
    bool isTerminated(const RunningApplication& app) const override
    {
        return terminated.contains(app.processIdentifier);
    }
    void activate(const RunningApplication& app) override
    {
        activations.append(app);
        switchTo(app);
    }

    // Makes `app` the front application, as the user switching to it would.
    void switchTo(const std::optional<RunningApplication>& app)
    {
        m_front = app;
        if (app) {
            Q_EMIT applicationActivated(*app);
        }
    }

    QList<RunningApplication> activations; // requests made through activate()
    QSet<qint64> terminated;               // process ids that count as gone

private:
    std::optional<RunningApplication> m_front;
};

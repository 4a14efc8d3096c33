/*
 * Test workspace whose front application is set by hand: activate() stores it for
 * frontmostApplication(), and currentApplication() always reports the same fixed identity.
 */
#pragma once

#include "../Workspace.h"

class FakeWorkspace : public Workspace {
    Q_OBJECT
public:
    using Workspace::Workspace;

    std::optional<RunningApplication> frontmostApplication() const override { return m_front; }
    RunningApplication currentApplication() const override
    {
        return {QStringLiteral("varnok"), QStringLiteral("varnok"), 1, 0};
    }

    void activate(const std::optional<RunningApplication>& app)
    {
        m_front = app;
        /* Setting nothing emits no signal. */
        if (app) {
            Q_EMIT applicationActivated(*app);
        }
    }

private:
    std::optional<RunningApplication> m_front;
};

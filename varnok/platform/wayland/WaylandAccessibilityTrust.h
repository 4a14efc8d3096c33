#pragma once

#include "platform/AccessibilityTrust.h"

// On Wayland, typing into other applications is not a permission but a protocol: varnok may paste where the
// compositor gave it a virtual keyboard, and nowhere else (XWayland's XTest reaches X11 windows only).
class WaylandAccessibilityTrust : public AccessibilityTrust {
public:
    explicit WaylandAccessibilityTrust(bool hasVirtualKeyboard)
        : m_hasVirtualKeyboard(hasVirtualKeyboard)
    {
    }
    bool isTrusted() const override { return m_hasVirtualKeyboard; }
    QString missingText() const override
    {
        return QStringLiteral(
            "This desktop offers no virtual keyboard, through which varnok types Ctrl+V into "
            "other applications.");
    }

private:
    bool m_hasVirtualKeyboard;
};

#pragma once

#include "platform/AccessibilityTrust.h"

// Synthetic input on X11 works wherever the XTEST extension is present.
class X11AccessibilityTrust : public AccessibilityTrust {
public:
    bool isTrusted() const override;
    QString missingText() const override
    {
        return QStringLiteral("This X server has no XTest extension, through which varnok types Ctrl+V into "
                              "other applications.");
    }
};

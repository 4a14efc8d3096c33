#pragma once

#include <QString>

// Whether this process may post synthetic input to other applications.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;
    virtual bool isTrusted() const = 0;
    // What the desktop lacks while varnok may not type, in a sentence for the user.
    virtual QString missingText() const
    {
        return QStringLiteral("varnok cannot type into other applications on this desktop.");
    }
    // Asks the system to list this application where the user grants the permission, where it has such a
    // list; nothing elsewhere.
    virtual void requestTrust() {}
    // Opens the system's page for granting the permission; false where there is none.
    virtual bool openSettingsPage() { return false; }
};

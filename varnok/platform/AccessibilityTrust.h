#pragma once

// Whether this process may post synthetic input to other applications.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;
    virtual bool isTrusted() const = 0;
    // Asks the system to list this application where the user grants the permission, where it has such a
    // list; nothing elsewhere.
    virtual void requestTrust() {}
    // Opens the system's page for granting the permission; false where there is none.
    virtual bool openSettingsPage() { return false; }
};

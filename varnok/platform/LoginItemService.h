#pragma once

#include <QString>

class LoginItemService {
public:
    enum class Status { NotRegistered = 0, Enabled = 1, RequiresApproval = 2, NotFound = 3 };

    virtual ~LoginItemService() = default;
    // Why this copy of varnok cannot start at login, for the user; empty when it can.
    virtual QString unavailableReason() const { return {}; }
    virtual Status status() const = 0;
    virtual bool registerItem() = 0;
    virtual bool unregisterItem() = 0;
};

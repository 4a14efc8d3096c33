#pragma once

class LoginItemService {
public:
    enum class Status { NotRegistered = 0, Enabled = 1, RequiresApproval = 2, NotFound = 3 };

    virtual ~LoginItemService() = default;
    virtual Status status() const = 0;
    virtual bool registerItem() = 0;
    virtual bool unregisterItem() = 0;
};

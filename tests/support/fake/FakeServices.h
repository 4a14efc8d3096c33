/*
 * In-memory doubles for the login item, accessibility trust, notice, sound and update services:
 * each answers from public fields a test sets and counts or records the calls made to it, with no
 * effect outside the process.
 */
#pragma once

#include "platform/AccessibilityTrust.h"
#include "platform/LoginItemService.h"
#include "platform/NoticeService.h"
#include "platform/SoundOutput.h"
#include "platform/UpdateInstaller.h"

#include <QStringList>

class FakeLoginItemService : public LoginItemService {
public:
    Status status() const override { return m_status; }
    QString unavailableReason() const override { return reason; }
    bool registerItem() override
    {
        // Always succeeds and sets the status, so status() reads Enabled afterwards unless
        // setStatus() changes it.
        ++registerCalls;
        m_status = Status::Enabled;
        return true;
    }
    bool unregisterItem() override
    {
        ++unregisterCalls;
        m_status = Status::NotRegistered;
        return true;
    }
    // Sets the status directly, without counting a register or unregister call.
    void setStatus(Status status) { m_status = status; }
    QString reason;

    int registerCalls = 0;
    int unregisterCalls = 0;

private:
    Status m_status = Status::NotRegistered;
};

class FakeAccessibilityTrust : public AccessibilityTrust {
public:
    bool isTrusted() const override { return trusted; }
    void requestTrust() override { ++requests; }
    bool openSettingsPage() override
    {
        // The opening is counted even when hasSettingsPage is false, so a test can see an attempt
        // that failed.
        ++settingsPageOpened;
        return hasSettingsPage;
    }
    bool trusted = true;
    bool hasSettingsPage = true;
    int requests = 0;
    int settingsPageOpened = 0;
};

// Shows nothing; records the notices, or declines them like a desktop without a notification server.
class FakeNoticeService : public NoticeService {
public:
    bool show(const QString& title, const QString& body, Delivery delivery) override
    {
        // A declined notice is not added to shown, so shown holds only the notices that were
        // accepted.
        if (!available) {
            return false;
        }
        shown.append({title, body, delivery});
        return true;
    }
    struct Shown {
        QString title;
        QString body;
        Delivery delivery;
    };
    bool available = true;
    QList<Shown> shown;
};

class FakeSoundOutput : public SoundOutput {
public:
    void play(const QString& name) override { played.append(name); }
    QStringList played;
};

// Installs nothing; records what it was asked to do.
class FakeUpdateInstaller : public UpdateInstaller {
public:
    // Always reports failure and never writes the out-parameter.
    bool attach(const QString&, const QString&, QString*) override { return false; }
    void detach(const QString&) override {}
    void removeQuarantine(const QString&) override {}
    bool relaunch(const QString& bundlePath) override
    {
        relaunched.append(bundlePath);
        return true;
    }
    QStringList relaunched;
};

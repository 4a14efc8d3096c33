/*
 * Gives one test a temporary folder holding its settings file and media data, plus a manual clock
 * installed as the shared clock. Settings and statistics are built lazily from the same
 * UserDefaults and the fake login-item and trust services. `filledPng` encodes a single-colour
 * image as PNG bytes in memory.
 */
#pragma once

#include "core/Clock.h"
#include "core/NotificationCenter.h"
#include "fake/FakeServices.h"
#include "settings/AppSettings.h"
#include "settings/UserDefaults.h"
#include "statistics/AppStatisticsManager.h"
#include "storage/MediaStorageService.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

// Private folders, settings and clock for one test; nothing touches the real home directory.
struct TestEnvironment {
    TestEnvironment()
        : clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc()))
    {
        // This is cleared in the destructor, so code asking for the shared clock sees the manual
        // one only while this environment lives.
        Clock::setShared(&clock);
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("varnok.conf")));
        media = std::make_unique<MediaStorageService>(folder.filePath(QStringLiteral("data")));
    }
    ~TestEnvironment() { Clock::setShared(nullptr); }

    AppSettings& settings()
    {
        // Built on the first call, so a test that never asks for settings never constructs
        // AppSettings.
        if (!m_settings) {
            m_settings = std::make_unique<AppSettings>(*defaults, loginItems, trust);
        }
        return *m_settings;
    }

    QTemporaryDir folder;
    ManualClock clock;
    // The deck listens on the shared centre, so the settings post there too.
    NotificationCenter& notifications = NotificationCenter::shared();
    FakeLoginItemService loginItems;
    FakeAccessibilityTrust trust;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<MediaStorageService> media;

    AppStatisticsManager& statistics()
    {
        if (!m_statistics) {
            m_statistics = std::make_unique<AppStatisticsManager>(*defaults);
        }
        return *m_statistics;
    }

private:
    // These are declared after `defaults`, `loginItems` and `trust`, so they are destroyed before
    // the objects passed to their constructors.
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<AppStatisticsManager> m_statistics;
};

// A PNG file of one colour.
inline QByteArray filledPng(int width, int height, const QColor& color,
                            QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Writes through the QBuffer into `bytes`.
    image.save(&buffer, "PNG");
    return bytes;
}

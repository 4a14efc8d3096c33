#pragma once

#include "CaptureSource.h"
#include "platform/RunningApplication.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class AppSettings;
class Pasteboard;
class TextPayloadBuilder;
class Workspace;

// Turns each new copy into at most one clip, after the rules for what is never recorded. Where the clipboard
// announces its changes, each is handled as it comes, in order; elsewhere the change counter is looked at
// twice a second.
class PasteboardMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int pollIntervalMs = 500;
    static const QStringList concealedTypes;

    using Source = CaptureSource;
    using Route = std::function<void(Pasteboard&, const Source&)>;

    PasteboardMonitor(Pasteboard& pasteboard, Workspace& workspace, AppSettings& settings,
                      TextPayloadBuilder& text, QObject* parent = nullptr);

    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return m_timer != nullptr || bool(m_announcements); }
    // Looks at the clipboard's current change, as each announcement or the timer does.
    void poll();

    qint64 lastChangeCount() const { return m_lastChangeCount; }
    // Whether the last change consumed was handed on to become a clip (not skipped, not ours).
    bool lastChangeCaptured() const { return m_lastChangeCaptured; }
    // The change counter right after the paster's last write; such a change is ours and never captured.
    void setLastPastedChangeCount(std::function<qint64()> source)
    {
        m_lastPastedChangeCount = std::move(source);
    }
    // Builders for copied files and images.
    void setFileRoute(Route route) { m_fileRoute = std::move(route); }
    void setImageRoute(Route route) { m_imageRoute = std::move(route); }

    static QString headerTint(const QString& bundleID);
    // The source of a copy made with no window in front.
    static inline const QString desktopSourceID = QStringLiteral("desktop");
    static inline const QString desktopSourceName = QStringLiteral("Desktop");
    static Source sourceFor(const std::optional<RunningApplication>& frontApp);

private:
    void processCurrentPasteboard(const std::optional<RunningApplication>& frontApp);

    Pasteboard& m_pasteboard;
    Workspace& m_workspace;
    AppSettings& m_settings;
    TextPayloadBuilder& m_text;
    QPointer<QTimer> m_timer;
    QMetaObject::Connection m_announcements;
    qint64 m_lastChangeCount = 0;
    bool m_lastChangeCaptured = false;
    std::function<qint64()> m_lastPastedChangeCount;
    Route m_fileRoute;
    Route m_imageRoute;
};

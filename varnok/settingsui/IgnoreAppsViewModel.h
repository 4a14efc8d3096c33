#pragma once

#include "platform/xdg/InstalledAppScanner.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppSettings;

// The Ignore Applications tab: the sensitive applications found on this computer and the ones added by
// hand, each with a switch bound to the ignore list.
class IgnoreAppsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application with the settings window")

    // One entry per application: {bundleID, name, icon, ignored}; empty until the first scan.
    Q_PROPERTY(QVariantList apps READ apps NOTIFY appsChanged)
    Q_PROPERTY(bool scanned READ scanned NOTIFY appsChanged)

public:
    IgnoreAppsViewModel(AppSettings& settings, InstalledAppScanner& scanner,
                        InstalledAppScanner::DesktopFileChooser chooser, QObject* parent = nullptr);

    QVariantList apps() const;
    bool scanned() const { return m_detected.has_value(); }
    const std::optional<QList<DetectedApp>>& detected() const { return m_detected; }

    // Runs each time the tab is shown; the result replaces the list.
    Q_INVOKABLE void scan();
    Q_INVOKABLE void setIgnored(const QString& bundleID, bool ignored);
    // Asks for an application's desktop file; the application is ignored and, when new, listed last.
    Q_INVOKABLE void addApp();

Q_SIGNALS:
    void appsChanged();

private:
    AppSettings& m_settings;
    InstalledAppScanner& m_scanner;
    InstalledAppScanner::DesktopFileChooser m_chooser;
    std::optional<QList<DetectedApp>> m_detected;
};

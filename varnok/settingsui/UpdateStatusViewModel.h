#pragma once

#include "updates/UpdateManager.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The software-update state as the General and Updates pages show it, following the update manager.
class UpdateStatusViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application with the settings window")

    // "idle", "checking", "upToDate", "updateAvailable", "downloading", "installing", "readyToRestart",
    // "error"
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    // The General page's status line: its text (empty: none), weight ("regular", "medium", "semibold") and
    // colour ("green", "blue", "red").
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString statusWeight READ statusWeight NOTIFY changed)
    Q_PROPERTY(QString statusColor READ statusColor NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(int progressPercent READ progressPercent NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(QString releaseVersion READ releaseVersion NOTIFY changed)
    Q_PROPERTY(QString releaseDate READ releaseDate NOTIFY changed)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY changed)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString currentBuild READ currentBuild CONSTANT)
    // False where the system's package manager updates varnok: the pages offer no "Update Now" and say so.
    Q_PROPERTY(bool updatesItself READ updatesItself CONSTANT)
    Q_PROPERTY(QString packageManagerNote READ packageManagerNote CONSTANT)
    // Where no "Update Now" is offered, how to get a newer release that is available.
    Q_PROPERTY(QString howToUpdate READ howToUpdate NOTIFY changed)
    // The page a build that is not the system's own gets newer releases from; empty for the system's.
    Q_PROPERTY(QString downloadPage READ downloadPage CONSTANT)
    // The host the daily check asks, as configured.
    Q_PROPERTY(QString checkHost READ checkHost CONSTANT)

public:
    explicit UpdateStatusViewModel(UpdateManager& updates, QObject* parent = nullptr);

    struct StatusLine {
        QString text;
        QString weight;
        QString color;
        bool operator==(const StatusLine&) const = default;
    };
    static StatusLine statusLine(const UpdateCheckStatus& status);
    static QString kindName(UpdateCheckStatus::Kind kind);

    QString kind() const { return kindName(m_updates.status().kind); }
    QString statusText() const { return statusLine(m_updates.status()).text; }
    QString statusWeight() const { return statusLine(m_updates.status()).weight; }
    QString statusColor() const { return statusLine(m_updates.status()).color; }
    double progress() const { return m_updates.status().progress; }
    int progressPercent() const { return int(m_updates.status().progress * 100); }
    QString errorMessage() const { return m_updates.status().message; }
    QString releaseVersion() const { return m_updates.status().info.version; }
    QString releaseDate() const { return m_updates.status().info.releaseDate; }
    QString releaseNotes() const { return m_updates.status().info.releaseNotes; }
    QString currentVersion() const { return m_updates.currentVersion(); }
    QString currentBuild() const { return QString::number(m_updates.currentBuildNumber()); }
    bool updatesItself() const { return m_updates.updatesItself(); }
    QString packageManagerNote() const
    {
        return m_updates.installedBySystem()
                   ? QStringLiteral("Updates come from your system's package manager.")
                   : QStringLiteral("This build of varnok does not update itself.");
    }
    QString howToUpdate() const;
    QString downloadPage() const;
    QString checkHost() const { return m_updates.feedURL().host(); }

    Q_INVOKABLE void checkNow();
    Q_INVOKABLE void updateNow();

Q_SIGNALS:
    void changed();

private:
    UpdateManager& m_updates;
};

#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class UserDefaults;

// Anonymous usage signals: one fire-and-forget request per signal, sent only while the user allows it.
class TelemetryService : public QObject {
    Q_OBJECT
public:
    static inline const QString appID = QStringLiteral("3B7D1F92-5C0A-4E6B-8A21-D94C7E05B13F");
    static inline const QUrl defaultEndpoint{QStringLiteral("https://telemetry.varnok.app/v2/")};
    static inline const QString clientUserKey = QStringLiteral("varnok.telemetry.clientUser");
    // Points the signals elsewhere (tests, self-hosting).
    static inline const QString endpointKey = QStringLiteral("varnok.telemetry.endpoint");

    using Payload = QHash<QString, QString>;

    // `allowed` is asked on every signal.
    TelemetryService(UserDefaults& defaults, std::function<bool()> allowed, QObject* parent = nullptr);
    ~TelemetryService() override;

    // The running instance; before one is set up, one that never sends.

    void start();
    void signal(const QString& type, Payload payload = {});
    // An error as a kind (what failed, never a path, a name or a clip's content) and a code.
    void recordError(const QString& kind, int code, const QString& context);

    const QString& clientUser() const { return m_clientUser; }
    const QString& sessionID() const { return m_sessionID; }
    bool isFirstLaunch() const { return m_isFirstLaunch; }
    QUrl endpoint() const { return m_endpoint; }

    static QString appVersion();

Q_SIGNALS:
    void errorRecorded(const QString& message, const QString& context);

private:
    TelemetryService();

    std::function<bool()> m_allowed;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QUrl m_endpoint;
    QString m_sessionID;
    QString m_clientUser;
    bool m_isFirstLaunch = false;
};

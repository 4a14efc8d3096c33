/*
 * Builds and posts anonymous usage signals. The constructor settles the endpoint and the client
 * identifier from user defaults. Each call to signal() asks the `allowed` predicate again, wraps
 * the payload with the app, client and session identifiers, and posts it as a one-element JSON
 * array without waiting for an answer. start() and recordError() build their payloads and hand
 * them to signal().
 */
#include "TelemetryService.h"

#include "BuildInfo.h"
#include "settings/UserDefaults.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSysInfo>
#include <QUuid>

namespace {

QString upperUuid()
{
    // Capitals in the 8-4-4-4-12 form without braces; it serves as the session identifier and,
    // hashed, as the seed of the client user.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
} // namespace

// No network manager and no predicate, so start() and signal() return at once and this instance
// never sends.
TelemetryService::TelemetryService()
    : m_sessionID(upperUuid())
{
}

TelemetryService::TelemetryService(UserDefaults& defaults, std::function<bool()> allowed, QObject* parent)
    : QObject(parent)
    , m_allowed(std::move(allowed))
    , m_network(std::make_unique<QNetworkAccessManager>())
    , m_sessionID(upperUuid())
{
    const QUrl configured(defaults.object(endpointKey).toString());
    // A stored endpoint is used only when it parses and is absolute; a missing, empty or relative
    // value falls back to the default.
    m_endpoint = configured.isValid() && !configured.isRelative() ? configured : defaultEndpoint;

    const QVariant stored = defaults.object(clientUserKey);
    // Any stored value that is not a string, including no value at all, counts as no identifier,
    // so a new one is made and the launch is marked as the first.
    if (stored.typeId() == QMetaType::QString) {
        m_clientUser = stored.toString();
    } else {
        // Anonymous and stable: the digest of a random identifier, made once and kept even while sending is
        // off.
        m_clientUser = QString::fromLatin1(
            QCryptographicHash::hash(upperUuid().toUtf8(), QCryptographicHash::Sha256).toHex());
        defaults.set(clientUserKey, m_clientUser);
        m_isFirstLaunch = true;
    }
}

TelemetryService::~TelemetryService() {}

QString TelemetryService::appVersion()
{
    const QString version = QString::fromLatin1(BuildInfo::version);
    return version.isEmpty() ? QStringLiteral("1.2.0") : version;
}

void TelemetryService::start()
{
    if (!m_allowed || !m_allowed()) {
        return;
    }
    signal(QStringLiteral("App.launched"),
           {{QStringLiteral("isFirstLaunch"),
             m_isFirstLaunch ? QStringLiteral("true") : QStringLiteral("false")},
            {QStringLiteral("appVersion"), appVersion()},
            // The key keeps the name the analytics side knows; the value is this system's.
            {QStringLiteral("macOSVersion"), QSysInfo::prettyProductName()}});
}

void TelemetryService::recordError(const QString& kind, int code, const QString& context)
{
    const QString message = QStringLiteral("%1 (%2)").arg(kind).arg(code);
    // Emitted before signal(), so listeners hear of the error even while sending is off; a kind
    // "open" with code 14 reads "open (14)".
    Q_EMIT errorRecorded(message, context);
    signal(QStringLiteral("App.error"),
           {{QStringLiteral("context"), context}, {QStringLiteral("errorMessage"), message}});
}

void TelemetryService::signal(const QString& type, Payload payload)
{
    if (!m_network || !m_allowed || !m_allowed()) {
        return;
    }
    // Overwrites any appVersion the caller supplied, so every signal carries this build's version.
    payload.insert(QStringLiteral("appVersion"), appVersion());
    QJsonObject payloadObject;
    for (auto it = payload.cbegin(); it != payload.cend(); ++it) {
        payloadObject.insert(it.key(), it.value());
    }
    const QJsonObject signalObject{
        {QStringLiteral("receivedAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("appID"), appID},
        {QStringLiteral("clientUser"), m_clientUser},
        {QStringLiteral("sessionID"), m_sessionID},
        {QStringLiteral("type"), type},
        {QStringLiteral("isTestMode"), QStringLiteral("false")},
        {QStringLiteral("payload"), payloadObject},
    };
    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json; charset=utf-8"));
    request.setTransferTimeout(60'000);
    QNetworkReply* reply =
        m_network->post(request, QJsonDocument(QJsonArray{signalObject}).toJson(QJsonDocument::Compact));
    // Fire and forget: whatever comes back is dropped.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

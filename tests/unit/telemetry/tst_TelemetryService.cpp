/*
 * Checks what the telemetry service sends, using a local HTTP server that records every request it
 * gets. Each test points the endpoint setting at that server and builds a service with a consent
 * callback. It then drives the service through start, signal or recordError and polls until the
 * expected number of requests has arrived. onlySignal decodes a request body that should hold
 * exactly one signal. The tests cover the body and header format, error reports that must not leak
 * paths, user names or clip content, consent being asked on each call, and which identifiers
 * persist across instances.
 */
#include "LocalHttpServer.h"
#include "TestSupport.h"
#include "storage/MediaStorageService.h"
#include "storage/StoreContainer.h"
#include "telemetry/TelemetryService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

class tst_TelemetryService : public QObject {
    Q_OBJECT

    static QJsonObject onlySignal(const LocalHttpServer::Request& request)
    {
        // Returns an empty object unless the body is a JSON array of exactly one element. A body
        // that batched two signals would therefore make every later value check fail, instead of
        // quietly reading the first signal.
        const QJsonDocument document = QJsonDocument::fromJson(request.body);
        if (!document.isArray() || document.array().size() != 1) {
            return {};
        }
        return document.array().first().toObject();
    }

private Q_SLOTS:
    void launchSignalBodyAndHeaders()
    {
        TestEnvironment env;
        LocalHttpServer server;
        // The endpoint ends in /v2/, so the test can check that the request path is posted to
        // exactly as configured.
        env.defaults->set(TelemetryService::endpointKey, server.url(QStringLiteral("/v2/")).toString());
        // Consent is always granted here, so every signal is expected to be sent.
        TelemetryService telemetry(*env.defaults, [] { return true; });
        telemetry.start();
        // start sends the launch signal by itself; QTRY_COMPARE keeps the event loop running until
        // the request arrives or its timeout passes.
        QTRY_COMPARE(server.requests.size(), 1);

        const LocalHttpServer::Request& request = server.requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/v2/"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json; charset=utf-8"));
        QVERIFY(!request.body.contains('\n')); // compact
        const QJsonObject signal = onlySignal(request);
        // QJsonObject keeps its keys sorted, so this list is alphabetical, and any extra or
        // missing field fails the comparison.
        QCOMPARE(signal.keys(), (QStringList{"appID", "clientUser", "isTestMode", "payload", "receivedAt",
                                             "sessionID", "type"}));
        QCOMPARE(signal.value("appID").toString(), QStringLiteral("3B7D1F92-5C0A-4E6B-8A21-D94C7E05B13F"));
        QCOMPARE(signal.value("type").toString(), QStringLiteral("App.launched"));
        // isTestMode and isFirstLaunch go out as the JSON strings "false" and "true", not as
        // booleans; a boolean value would not compare equal here.
        QCOMPARE(signal.value("isTestMode"), QJsonValue(QStringLiteral("false")));
        // clientUser is 64 lowercase hex characters. sessionID is an upper-case 8-4-4-4-12 UUID.
        // receivedAt is UTC to the second with no fraction.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                    .match(signal.value("clientUser").toString())
                    .hasMatch());
        QVERIFY(QRegularExpression(
                    QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(signal.value("sessionID").toString())
                    .hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(signal.value("receivedAt").toString())
                    .hasMatch());
        const QJsonObject payload = signal.value("payload").toObject();
        QCOMPARE(payload.value("isFirstLaunch"), QJsonValue(QStringLiteral("true")));
        QCOMPARE(payload.value("appVersion").toString(), TelemetryService::appVersion());
        // Only checked for being non-empty, because the value depends on the host.
        QVERIFY(!payload.value("macOSVersion").toString().isEmpty());

        // The caller's appVersion gives way to ours; errors carry their context.
        telemetry.signal(QStringLiteral("Custom"), {{QStringLiteral("appVersion"), QStringLiteral("9.9")}});
        // The expected errorMessage joins kind and code as "kind (code)", which gives "write:
        // ENOSPC (28)" here.
        telemetry.recordError(QStringLiteral("write: ENOSPC"), 28, QStringLiteral("MediaStorage.saveText"));
        // One request per call, so two more after the launch signal.
        QTRY_COMPARE(server.requests.size(), 3);
        QStringList seen;
        // mid(1) skips the launch signal already checked above.
        for (const auto& r : server.requests.mid(1)) {
            const QJsonObject s = onlySignal(r);
            seen.append(s.value("type").toString() + QLatin1Char(' ') +
                        s.value("payload").toObject().value("appVersion").toString());
            if (s.value("type").toString() == QLatin1String("App.error")) {
                QCOMPARE(s.value("payload").toObject().value("context").toString(),
                         QStringLiteral("MediaStorage.saveText"));
                QCOMPARE(s.value("payload").toObject().value("errorMessage").toString(),
                         QStringLiteral("write: ENOSPC (28)"));
            }
        }
        // The two signals may arrive in either order, so they are sorted before comparing.
        seen.sort();
        // Both carry the service's own appVersion, so the "9.9" passed by the caller must have
        // been replaced.
        QCOMPARE(seen, (QStringList{"App.error " + TelemetryService::appVersion(),
                                    "Custom " + TelemetryService::appVersion()}));
    }

    void errorSignalsNameNoPathUserOrContent()
    {
        TestEnvironment env;
        LocalHttpServer server;
        env.defaults->set(TelemetryService::endpointKey, server.url(QStringLiteral("/v2/")).toString());
        TelemetryService telemetry(*env.defaults, [] { return true; });
        // A home folder with the user's name in it, as on every desktop.
        const QString user = QStringLiteral("ada-lovelace-7");
        // The home folder lives inside the test folder, so every path the services build contains
        // both the user name and the test folder path.
        const QString home = env.folder.filePath(QStringLiteral("home/") + user);
        QVERIFY(QDir().mkpath(home));
        const QString clipText = QStringLiteral("my bank password is hunter2");

        // A media folder that cannot be written to, and a store file that is not a database.
        MediaStorageService media(home + QStringLiteral("/.local/share"));
        // saveFailed goes straight to recordError, so its arguments must line up with (kind, code,
        // context).
        connect(&media, &MediaStorageService::saveFailed, &telemetry, &TelemetryService::recordError);
        // With the media directory removed, each save fails when creating its file; the expected
        // messages below read "create: ENOENT (2)".
        QVERIFY(QDir(media.mediaDirectory()).removeRecursively());
        int answers = 0;
        // The repeated clip text makes a large payload, none of which may reach a telemetry body.
        media.saveTextPayload(clipText.repeated(20'000), this, [&](auto) { ++answers; });
        media.saveImageData(filledPng(8, 8, Qt::red), this, [&](auto) { ++answers; });
        // Both saves answer their callbacks even when they fail; waiting for both answers means
        // both failures have been reported.
        QTRY_COMPARE(answers, 2);
        const auto paths = StoreContainer::pathsFor(home + QStringLiteral("/.local/share"));
        // Fills the store path with 4096 'Z' bytes followed by the clip text, a file the store
        // cannot open as a database.
        QFile damaged(paths.store);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, 'Z') + clipText.toUtf8());
        damaged.close();
        // A temporary container whose error callback forwards to recordError; setup runs on it at
        // once and it is destroyed after this statement.
        StoreContainer{home + QStringLiteral("/.local/share"),
                       [&](const QString& kind, int code, const QString& context) {
                           telemetry.recordError(kind, code, context);
                       }}
            .setup();

        // Three reports in all: the two failed saves and the failed store open.
        QTRY_COMPARE(server.requests.size(), 3);
        QStringList contexts;
        for (const auto& request : std::as_const(server.requests)) {
            // No body may contain the home path, the user name, the clip text, its secret word or
            // the test folder path; on failure the offending body is printed.
            for (const QString& secret :
                 {home, user, clipText, QStringLiteral("hunter2"), env.folder.path()}) {
                QVERIFY2(!request.body.contains(secret.toUtf8()), request.body.constData());
            }
            const QJsonObject payload = onlySignal(request).value("payload").toObject();
            contexts.append(payload.value("context").toString() + u' ' +
                            payload.value("errorMessage").toString());
        }
        // Sorted because the three reports can arrive in any order.
        contexts.sort();
        QCOMPARE(contexts,
                 (QStringList{"MediaStorage.saveImage create: ENOENT (2)",
                              "MediaStorage.saveText create: ENOENT (2)", "SQLite.init open (26)"}));
    }

    void nothingSentWhileOffButUserKept()
    {
        TestEnvironment env;
        LocalHttpServer server;
        env.defaults->set(TelemetryService::endpointKey, server.url(QStringLiteral("/v2/")).toString());
        bool allowed = false;
        // The callback reads allowed through a reference, so changing the flag affects the very
        // next call.
        TelemetryService telemetry(*env.defaults, [&] { return allowed; });
        telemetry.start();
        telemetry.recordError(QStringLiteral("x"), 1, QStringLiteral("y"));
        // Gives any send 300 ms to show up; an empty request list afterwards means nothing was
        // posted.
        QTest::qWait(300);
        QVERIFY(server.requests.isEmpty());
        // The client user is written to defaults even while consent is off.
        QCOMPARE(env.defaults->stringForKey(TelemetryService::clientUserKey), telemetry.clientUser());

        allowed = true; // asked again on every call
        telemetry.recordError(QStringLiteral("x"), 1, QStringLiteral("y"));
        QTRY_COMPARE(server.requests.size(), 1);
    }

    void runsShareUserNotSession()
    {
        TestEnvironment env;
        // Both instances share one defaults store, and consent is off so nothing is sent.
        TelemetryService first(*env.defaults, [] { return false; });
        TelemetryService second(*env.defaults, [] { return false; });
        // The first instance on empty defaults counts as a first launch and stores the client
        // user; the second reads that value back but gets a session ID of its own.
        QVERIFY(first.isFirstLaunch());
        QVERIFY(!second.isFirstLaunch());
        QCOMPARE(second.clientUser(), first.clientUser());
        QVERIFY(second.sessionID() != first.sessionID());
        // No endpoint key was set in this environment, so the built-in default endpoint applies.
        QCOMPARE(first.endpoint(), TelemetryService::defaultEndpoint);
    }
};

// A GUI-less main, so the tests run under a core application.
QTEST_GUILESS_MAIN(tst_TelemetryService)
#include "tst_TelemetryService.moc"

/*
 * Tests that ClipService, exported on a private bus, answers at once what the first page of clips
 * can answer. It answers List of a few clips and Pin while HeldBackStore still withholds the older
 * clips. It holds List of every clip, Search, Copy and Delete until the store is released. The
 * deck is filled with firstPageSize + 100 clips and configured with the store and a HistoryReader,
 * and the service is built over it and fakes. Calls go out asynchronously from a separate client
 * connection, so they can be inspected while pending.
 */
#include "HeldBackStore.h"
#include "PrivateBus.h"
#include "TestSupport.h"
#include "capture/ImagePayloadBuilder.h"
#include "capture/TextPayloadBuilder.h"
#include "deck/DeckCacheManager.h"
#include "fake/FakeInput.h"
#include "fake/FakePasteboard.h"
#include "fake/FakeWorkspace.h"
#include "model/ContentHash.h"
#include "paste/AutoPaster.h"
#include "platform/PasteboardTypes.h"
#include "service/ClipService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QtTest>

// The service on a bus of its own, over a deck whose older clips are read only when the test lets them.
class tst_ClipService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(!m_bus.address().isEmpty()); }

    // While the older clips are still being read, what the newest clips answer is answered at once;
    // what needs every clip is answered once they are all there.
    void callsThatNeedTheWholeHistoryWaitForIt()
    {
        TestEnvironment env;
        HeldBackStore store;
        // 100 more clips than the first page holds, so some can come only from the held-back read.
        const int clips = HistoryReader::firstPageSize + 100;
        QUuid oldest;
        // Inserted from c<clips> down to c1 with the clock advancing each time, so c1 is the
        // newest and c<clips> the oldest, whose id is kept.
        for (int i = clips; i >= 1; --i) {
            env.clock.advance(1);
            const QString text = QStringLiteral("c%1").arg(i);
            const auto item =
                std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                                .contentHash = ContentHash::sha256(text),
                                                                .previewText = text,
                                                                .rawText = text,
                                                                .createdAt = env.clock.now()});
            store.insert(item);
            if (i == clips) {
                oldest = item->id();
            }
        }
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        // A failed check must not leave the deck waiting for the store at the end.
        const auto letGo = qScopeGuard([&] { store.release(); });
        HistoryReader history;
        deck.configure(&store, &history);
        FakePasteboard pasteboard;
        FakeWorkspace workspace;
        FakeKeySynthesizer keys;
        TextPayloadBuilder text(deck, *env.media);
        ImagePayloadBuilder images(deck, *env.media);
        AutoPaster paster(pasteboard, workspace, keys, *env.media, env.statistics());
        ClipService service({deck, history, text, images, paster, workspace}, {});
        QVERIFY(
            service.registerOn(QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("service"))));
        QDBusConnection client = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("client"));

        const auto call = [&](const QString& method, const QVariantList& arguments) {
            QDBusMessage message = QDBusMessage::createMethodCall(
                ClipService::serviceName, ClipService::objectPath, ClipService::interfaceName, method);
            message.setArguments(arguments);
            return client.asyncCall(message);
        };
        const auto clipsIn = [](const QDBusPendingCall& reply) {
            return QJsonDocument::fromJson(reply.reply().arguments().value(0).toString().toUtf8()).array();
        };
        // Three clips fit in the first page, so this List is answered at once.
        QDBusPendingCall newest = call(QStringLiteral("List"), {3});
        QDBusPendingCall all = call(QStringLiteral("List"), {clips});
        // The search needs every clip, so it waits like the List of all of them.
        QDBusPendingCall search =
            call(QStringLiteral("Search"), {QStringLiteral("c599"), QString(), false, 10});
        // Copy names the oldest clip, which is not loaded before the release.
        QDBusPendingCall copy = call(QStringLiteral("Copy"), {oldest.toString(QUuid::WithoutBraces)});
        // Delete of an id no clip has must wait too: the service cannot say the clip is missing
        // before every clip is read.
        QDBusPendingCall unknown = call(QStringLiteral("Delete"), {QUuid::createUuid().toString()});
        // Position 2 is the second newest clip, found in the first page, so Pin is answered at
        // once and deck.items().at(1) shows it pinned.
        QDBusPendingCall pin = call(QStringLiteral("Pin"), {QStringLiteral("2")});

        QTRY_VERIFY(newest.isFinished() && pin.isFinished());
        QCOMPARE(clipsIn(newest).size(), 3);
        QVERIFY(deck.items().at(1)->isPinned());
        // The 200 ms give the waiting calls time to finish too early, which the loop below would
        // catch.
        QTest::qWait(200);
        for (const QDBusPendingCall* waiting : {&all, &search, &copy, &unknown}) {
            QVERIFY(!waiting->isFinished());
        }

        store.release();
        QTRY_VERIFY(all.isFinished() && search.isFinished() && copy.isFinished() && unknown.isFinished());
        // Once the store is released, List returns every clip with the oldest last.
        QCOMPARE(clipsIn(all).size(), clips);
        QCOMPARE(clipsIn(all).last().toObject().value("id").toString(),
                 oldest.toString(QUuid::WithoutBraces));
        QCOMPARE(clipsIn(search).size(), 1);
        QVERIFY(!copy.isError());
        // Copy put the oldest clip's text, c<clips>, on the pasteboard.
        QCOMPARE(pasteboard.string(PasteboardType::string), QStringLiteral("c%1").arg(clips));
        // The unknown id fails with noSuchClipError, which is known only after the whole history
        // was checked.
        QVERIFY(unknown.isError());
        QCOMPARE(unknown.error().name(), ClipService::noSuchClipError);
    }

private:
    PrivateBus m_bus;
};

QTEST_MAIN(tst_ClipService)
#include "tst_ClipService.moc"

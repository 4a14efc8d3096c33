// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"
#include "ZeroPng.h"
#include "deck/DeckCacheManager.h"
#include "deck/MemoryPressureSource.h"
#include "deck/ThumbnailCache.h"
#include "storage/MemoryStoreContext.h"

#include <QImage>
#include <QtTest>

class tst_ThumbnailCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thumbnailCache()
    {
        TestEnvironment env;
        ThumbnailCache thumbnails(*env.media);
        QStringList names;
        for (int i = 0; i < 40; ++i) {
            QImage image(i == 0 ? 2000 : 40, i == 0 ? 1000 : 30, QImage::Format_RGB32);
            image.fill(Qt::red);
            names.append(QStringLiteral("%1_thumb.jpg").arg(i));
            QVERIFY(image.save(env.media->fileURL(names.last()), "JPEG"));
        }
        // Decoded no larger than 360 px.
        QCOMPARE(thumbnails.image(names.first())->size(), QSize(360, 180));
        for (const QString& name : names) {
            QVERIFY(thumbnails.image(name));
        }
        QCOMPARE(thumbnails.count(), 30);

        // A cached image is served without the disk; a missing one is not cached.
        QFile::remove(env.media->fileURL(names.last()));
        QVERIFY(thumbnails.image(names.last()));
        QVERIFY(!thumbnails.image(QStringLiteral("missing.jpg")));
        QVERIFY(!thumbnails.image(QString()));
        QVERIFY(!thumbnails.image(std::nullopt));

        thumbnails.purge();
        QCOMPARE(thumbnails.count(), 0);
        QVERIFY(!thumbnails.image(names.last())); // decoded again from disk, which no longer has it
    }

    // A picture's card shows its thumbnail only. Without one, the picture is never decoded for the card: a
    // thumbnail is made in the background and the clip changes to name it; a decompression bomb (a
    // 10000 x 10000 PNG of zeros: 0.3 MB, 300 MB decoded) gets none, and nothing is decoded for it again.
    void cardImagesComeFromThumbnailsOnly_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("thumbnailMade");
        QTest::newRow("photo") << QSize(1600, 1200) << true;
        QTest::newRow("decompression bomb") << QSize(10000, 10000) << false;
    }
    void cardImagesComeFromThumbnailsOnly()
    {
        QFETCH(QSize, size);
        QFETCH(bool, thumbnailMade);
        TestEnvironment env;
        MemoryStoreContext store;
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        deck.configure(&store);
        ThumbnailCache thumbnails(*env.media);
        connect(&thumbnails, &ThumbnailCache::thumbnailRemade, &deck, &DeckCacheManager::useRemadeThumbnail);
        const QString payload = QStringLiteral("picture_raw.png");
        {
            QFile file(env.media->fileURL(payload));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(zeroPng(quint32(size.width()), quint32(size.height())));
        }
        auto item = std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                                    .contentHash = QStringLiteral("picture"),
                                                                    .kind = DeckItemKind::image,
                                                                    .payloadFilename = payload,
                                                                    .createdAt = Clock::shared().now()});
        deck.upsertItem(item);
        QSignalSpy changed(&deck, &DeckCacheManager::itemChanged);
        QVERIFY(!thumbnails.cardImage(std::nullopt, payload));
        if (thumbnailMade) {
            QTRY_COMPARE(changed.count(), 1);
            QVERIFY(item->thumbnailFilename());
            QCOMPARE(thumbnails.cardImage(item->thumbnailFilename(), payload)->size(), QSize(360, 270));
        } else {
            QTest::qWait(1500);
            QCOMPARE(changed.count(), 0);
            QVERIFY(!item->thumbnailFilename());
            QVERIFY(!thumbnails.cardImage(std::nullopt, payload)); // and not tried again
        }
    }

    void memoryPressureEmptiesTheThumbnailCache()
    {
        TestEnvironment env;
        ThumbnailCache thumbnails(*env.media);
        thumbnails.watchMemoryPressure();
        if (!thumbnails.memoryPressureSource()) {
            QSKIP("the kernel offers no memory-pressure events to this user");
        }
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(env.media->fileURL(QStringLiteral("a_thumb.jpg")), "JPEG"));
        QVERIFY(thumbnails.image(QStringLiteral("a_thumb.jpg")));
        QCOMPARE(thumbnails.count(), 1);
        Q_EMIT thumbnails.memoryPressureSource()->pressure();
        QCOMPARE(thumbnails.count(), 0);
    }

    void thumbnailCacheCostLimit()
    {
        TestEnvironment env;
        ThumbnailCache thumbnails(*env.media);
        // 360×360 pixels cost 518,400 each: 30 of them are 15,552,000, under 15 MiB; cost counts, not only
        // entries.
        for (int i = 0; i < 31; ++i) {
            QImage image(360, 360, QImage::Format_RGB32);
            image.fill(Qt::blue);
            const QString name = QStringLiteral("big%1.jpg").arg(i);
            QVERIFY(image.save(env.media->fileURL(name), "JPEG"));
            QVERIFY(thumbnails.image(name));
        }
        QCOMPARE(thumbnails.count(), 30);
    }
};

QTEST_MAIN(tst_ThumbnailCache)
#include "tst_ThumbnailCache.moc"

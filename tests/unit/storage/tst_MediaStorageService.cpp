/*
 * Checks the media folder service. Files are written owner-only under a fixed Media folder. A name
 * given by a caller is cut to its last part, so reads and deletes stay inside that folder. Images
 * are stored as given, beside a scaled JPEG thumbnail. Size limits refuse oversized payloads,
 * asynchronous saves report failures through saveFailed, and totals and purging act on the
 * folder's content. Most tests build a fresh TestEnvironment, and two helpers read a file's
 * permission bits and make a half-transparent filled PNG.
 */
#include "TestSupport.h"
#include "telemetry/TelemetryService.h"

#include <QImage>
#include <QImageReader>
#include <QtTest>

#include <sys/stat.h>

namespace {
// Returns the permission bits of path (as 0700 or 0600), or -1 when stat fails, so a missing file
// never matches an expected mode.
int mode(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return -1;
    }
    return int(st.st_mode & 0777);
}

// A width by height PNG filled with a half-transparent blue, built as 32-bit ARGB by the shared
// test support.
QByteArray png(int width, int height)
{
    return filledPng(width, height, QColor(10, 132, 255, 128), QImage::Format_ARGB32);
}
} // namespace

class tst_MediaStorageService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void foldersAndFilesAreOwnerOnly()
    {
        TestEnvironment env;
        const QString media = env.media->mediaDirectory();
        QVERIFY(media.endsWith(QLatin1String("/varnok/Media")));
        QCOMPARE(mode(media), 0700);
        // The parent of Media, the data folder itself, is owner-only as well.
        QCOMPARE(mode(QFileInfo(media).path()), 0700);

        const auto saved = env.media->writeTextPayload(QStringLiteral("héllo"));
        QVERIFY(saved.value);
        // "héllo" takes six bytes in UTF-8 because é takes two, so sizeBytes counts encoded bytes,
        // not characters.
        QCOMPARE(saved.value->sizeBytes, 6);
        QCOMPARE(mode(env.media->fileURL(saved.value->filename)), 0600);
        QCOMPARE(env.media->loadTextPayload(saved.value->filename), QStringLiteral("héllo"));
        // No temporary file is left behind.
        QCOMPARE(QDir(media).entryList(QDir::Files).size(), 1);
    }

    void namesStayInsideTheMediaFolder()
    {
        TestEnvironment env;
        const QString name = env.media->writeTextPayload(QStringLiteral("x")).value->filename;
        // Saved text names are an upper-case UUID followed by _payload.txt; the name is printed
        // when the match fails.
        static const QRegularExpression uuidName(
            QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}_payload\\.txt$"));
        QVERIFY2(uuidName.match(name).hasMatch(), qPrintable(name));

        // Only the last part of a given name counts: the ../../etc/ prefix is dropped and the path
        // resolves inside the media folder.
        QCOMPARE(env.media->fileURL(QStringLiteral("../../etc/") + name),
                 env.media->mediaDirectory() + u'/' + name);
        QCOMPARE(env.media->loadTextPayload(QStringLiteral("../") + name), QStringLiteral("x"));
        // Names with no usable last part are refused by loads and ignored by deletes; the file
        // saved above must survive all of them, as checked after the loop.
        for (const QString& refused :
             {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/..")}) {
            QVERIFY(!env.media->loadTextPayload(refused));
            env.media->deleteFile(refused);
        }
        // An absent name is a no-op too.
        env.media->deleteFile(std::nullopt);
        QVERIFY(QFile::exists(env.media->fileURL(name)));
        // The directory prefix is dropped here as well, so this call deletes the saved file.
        env.media->deleteFile(QStringLiteral("sub/") + name);
        QVERIFY(!QFile::exists(env.media->fileURL(name)));
    }

    void imageLimitAndThumbnail()
    {
        TestEnvironment env;
        const QByteArray picture = png(1200, 600);
        const auto saved = env.media->writeImageData(picture).value;
        QVERIFY(saved);
        QVERIFY(saved->payloadFilename.endsWith(QLatin1String("_raw.png")));
        // chopped(8) removes "_raw.png", so the thumbnail shares the payload's UUID stem and ends
        // in _thumb.jpg.
        QCOMPARE(saved->thumbnailFilename, saved->payloadFilename.chopped(8) + QStringLiteral("_thumb.jpg"));
        // The payload is stored byte for byte, not re-encoded.
        QCOMPARE(env.media->loadFile(saved->payloadFilename), picture);
        QImageReader thumb(env.media->fileURL(saved->thumbnailFilename));
        QCOMPARE(thumb.format(), QByteArray("jpeg"));
        // A 1200 by 600 picture keeps its 2:1 shape in a 360 by 180 JPEG thumbnail.
        QCOMPARE(thumb.size(), QSize(360, 180));
        QCOMPARE(mode(env.media->fileURL(saved->thumbnailFilename)), 0600);

        // Not an image: kept, and the thumbnail name is still returned without a file.
        const auto junk = env.media->writeImageData(QByteArray(1000, 'j')).value;
        QVERIFY(junk);
        QVERIFY(!QFile::exists(env.media->fileURL(junk->thumbnailFilename)));

        // Image data is accepted at exactly 26'214'400 bytes and refused one byte over; text of
        // 52'428'801 characters is refused as well.
        QVERIFY(env.media->writeImageData(QByteArray(26'214'400, '\0')).value);
        QVERIFY(!env.media->writeImageData(QByteArray(26'214'401, '\0')).value);
        QVERIFY(!env.media->writeTextPayload(QString(52'428'801, u'a')).value);
    }

    // A picture of two colours (a scan, a diagram) wider than twice the thumbnail: its fine lines shade into
    // the colour between, where scaling it as one-bit or palette picture breaks them up into noise.
    void fewColourPicturesShadeWhenScaled_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("one bit, black on white") << int(QImage::Format_Mono) << QColor(Qt::black);
        QTest::newRow("one bit, blue on white") << int(QImage::Format_Mono) << QColor(20, 40, 200);
        QTest::newRow("palette of two") << int(QImage::Format_Indexed8) << QColor(Qt::black);
    }
    // Draws a 1601 by 801 checkerboard of white and ink, saves it as PNG, then measures how far
    // scaled pixels lie from the mid colour. A result that kept the dots would leave pixels over
    // 100 away in some channel: 128 for black ink, 118 for the blue.
    void fewColourPicturesShadeWhenScaled()
    {
        QFETCH(int, format);
        QFETCH(QColor, ink);
        QImage picture(1601, 801, QImage::Format(format));
        picture.setColorTable({qRgb(255, 255, 255), ink.rgb()});
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                picture.setPixel(x, y, (x + y) % 2); // the finest pattern there is
            }
        }
        QByteArray bytes;
        QBuffer out(&bytes);
        QVERIFY(out.open(QIODevice::WriteOnly) && picture.save(&out, "PNG"));
        // For black ink the mid colour is (127, 127, 127), since integer division rounds 255 / 2
        // down.
        const QColor between((255 + ink.red()) / 2, (255 + ink.green()) / 2, (255 + ink.blue()) / 2);
        // Largest single-channel distance of any pixel from the mid colour.
        const auto farthest = [&](const QImage& image) {
            int worst = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    worst = std::max({worst, std::abs(c.red() - between.red()),
                                      std::abs(c.green() - between.green()),
                                      std::abs(c.blue() - between.blue())});
                }
            }
            return worst;
        };

        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in);
        // decodeWithin scales the picture while decoding so it fits thumbnailMaxPixels; 1601 by
        // 801 comes out 360 by 180.
        const QImage scaled =
            MediaStorageService::decodeWithin(reader, MediaStorageService::thumbnailMaxPixels);
        QCOMPARE(scaled.size(), QSize(360, 180));
        QVERIFY2(farthest(scaled) <= 24, qPrintable(QString::number(farthest(scaled))));
        // And so the stored thumbnail (JPEG adds a little of its own).
        const QImage thumbnail = QImage::fromData(MediaStorageService::makeThumbnail(bytes), "JPEG");
        QCOMPARE(thumbnail.size(), QSize(360, 180));
        QVERIFY2(farthest(thumbnail) <= 40, qPrintable(QString::number(farthest(thumbnail))));
    }

    void asynchronousSavesReportFailures()
    {
        TestEnvironment env;
        QSignalSpy errors(env.media.get(), &MediaStorageService::saveFailed);
        QStringList names;
        for (int i = 0; i < 8; ++i) {
            // Eight saves of the same text are queued at once; each must land in its own file, so
            // all eight reported names must differ.
            env.media->saveTextPayload(QStringLiteral("same text"), this,
                                       [&](auto saved) { names.append(saved->filename); });
        }
        // QTRY_COMPARE keeps the event loop running until the callbacks have arrived.
        QTRY_COMPARE(names.size(), 8);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 8);
        QCOMPARE(errors.count(), 0);

        // A media folder that cannot be written to.
        QVERIFY(QDir(env.media->mediaDirectory()).removeRecursively());
        bool done = false;
        env.media->saveImageData(png(10, 10), this, [&](auto saved) {
            QVERIFY(!saved);
            done = true;
        });
        QTRY_VERIFY(done);
        QCOMPARE(errors.count(), 1);
        // saveFailed carries the message, the errno value and the context naming the operation, in
        // that order.
        QCOMPARE(errors.first().at(2).toString(), QStringLiteral("MediaStorage.saveImage"));
        QCOMPARE(errors.first().at(0).toString(), QStringLiteral("create: ENOENT"));
        QCOMPARE(errors.first().at(1).toInt(), ENOENT);
    }

    void totalsAndPurge()
    {
        TestEnvironment env;
        env.media->writeTextPayload(QString(100, u'a'));
        env.media->writeTextPayload(QString(23, u'b'));
        // Both payloads are ASCII, so 100 + 23 characters make 123 bytes.
        QCOMPARE(env.media->calculateTotalMediaSize(), 123);
        env.media->purgeAllMedia();
        QCOMPARE(env.media->calculateTotalMediaSize(), 0);
        // Purging empties the folder but keeps the folder itself.
        QVERIFY(QDir(env.media->mediaDirectory()).exists());
    }
};

QTEST_MAIN(tst_MediaStorageService)
#include "tst_MediaStorageService.moc"

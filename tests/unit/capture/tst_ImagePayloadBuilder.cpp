/*
 * Tests ImagePayloadBuilder, which turns image and file pasteboard contents into deck clips.
 * prepare checks raw bytes. PNG and JPEG are kept byte for byte, while formats such as TIFF and
 * BMP are re-encoded to PNG; each result carries a content hash and a size subtitle, and
 * unreadable or oversized input yields nothing. processImagePayload and processFilePayload read a
 * FakePasteboard and add clips to a DeckCacheManager backed by a MemoryStoreContext, with files
 * written through the test environment's media store. A repeated copy leaves one clip.
 */
#include "TestSupport.h"
#include "capture/ImagePayloadBuilder.h"
#include "deck/DeckCacheManager.h"
#include "fake/FakePasteboard.h"
#include "model/ContentHash.h"
#include "platform/PasteboardTypes.h"
#include "storage/MemoryStoreContext.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

namespace {
// Encodes into memory in the named Qt format; the array stays empty if no writer handles that
// format.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// An opaque single-colour picture of the given size.
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(10, 132, 255));
    return image;
}

// A real PNG whose header claims 30000×30000 pixels: tiny on disk, 3.6 GB if decoded.
QByteArray bombPng()
{
    QByteArray png = encoded(picture(8, 8), "PNG");
    // IHDR starts after the 8-byte signature and 8 bytes of length and type.
    qToBigEndian<quint32>(30000, png.data() + 16);
    qToBigEndian<quint32>(30000, png.data() + 20);
    // Width sits at offset 16 and height at 20. The CRC covers the chunk type and its 13 data
    // bytes, 17 bytes from offset 12, and is stored right after them at 12 + 17 = 29. Without a
    // matching CRC a reader could reject the file before it ever sees the size.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17));
    qToBigEndian<quint32>(crc, png.data() + 29);
    return png;
}

// A snapshot offering the bytes under a single type and flagged as holding an image.
PasteboardSnapshot imageOn(const QString& type, const QByteArray& bytes)
{
    PasteboardSnapshot s;
    s.types = {type};
    s.data.insert(type, bytes);
    s.hasImage = true;
    return s;
}
} // namespace

class tst_ImagePayloadBuilder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void preparation()
    {
        const QByteArray png = encoded(picture(1920, 1080), "PNG");
        auto p = ImagePayloadBuilder::prepare(png);
        // describe gives "W×H • size"; only the prefix is pinned here, plus the 1.0 MB case below.
        QCOMPARE(p->bytes, png); // kept exactly
        QCOMPARE(p->contentHash, ContentHash::sha256Data(png));
        QCOMPARE(p->subtitle, ImagePayloadBuilder::describe(1920, 1080, png.size()));
        QVERIFY(p->subtitle.startsWith(QStringLiteral("1920×1080 • ")));

        const QByteArray jpeg = encoded(picture(40, 30), "JPEG");
        QCOMPARE(ImagePayloadBuilder::prepare(jpeg)->bytes, jpeg);

        // Converted formats must start with the PNG signature, and the subtitle counts the bytes
        // after conversion, not the original's.
        for (const char* format : {"TIFF", "BMP"}) {
            const QByteArray original = encoded(picture(64, 48), format);
            QVERIFY2(!original.isEmpty(), format);
            p = ImagePayloadBuilder::prepare(original);
            QVERIFY(p->bytes.startsWith("\x89PNG"));
            QCOMPARE(p->subtitle, ImagePayloadBuilder::describe(64, 48, p->bytes.size()));
        }
        // With a zero dimension the size alone follows "Image"; 1048576 = 1024 × 1024 bytes prints
        // as 1.0 MB.
        QCOMPARE(ImagePayloadBuilder::describe(0, 10, 1048576), QStringLiteral("Image • 1.0 MB"));
    }

    void badInput()
    {
        // Random bytes that claim to be a PNG are no image.
        QByteArray noise(4096, '\0');
        for (char& c : noise) {
            c = char(QRandomGenerator::global()->bounded(256));
        }
        // Random bytes are expected to be rejected; empty input yields no payload either.
        QVERIFY(!ImagePayloadBuilder::prepare(noise));
        QVERIFY(!ImagePayloadBuilder::prepare({}));

        // Too large after all: a PNG of more than 25 MiB.
        QByteArray huge = encoded(picture(16, 16), "PNG");
        // A 16×16 PNG plus 30 MiB of zeros exceeds the 25 MiB limit whatever the picture is.
        huge.append(QByteArray(30 * 1024 * 1024, '\0'));
        QVERIFY(!ImagePayloadBuilder::prepare(huge));

        // A truncated PNG and a decompression bomb are kept as they are, without a thumbnail.
        TestEnvironment env;
        const QByteArray full = encoded(picture(800, 600), "PNG");
        for (const QByteArray& bytes : {full.left(full.size() / 2), bombPng()}) {
            const auto p = ImagePayloadBuilder::prepare(bytes);
            QVERIFY(p);
            QCOMPARE(p->bytes, bytes);
            // writeImageData still saves the payload; only the thumbnail file is absent.
            const auto saved = env.media->writeImageData(p->bytes).value;
            QVERIFY(saved);
            QVERIFY(!QFile::exists(env.media->fileURL(saved->thumbnailFilename)));
        }
        // The bomb's subtitle still reports the size its header claims.
        QCOMPARE(ImagePayloadBuilder::prepare(bombPng())->subtitle.left(14),
                 QStringLiteral("30000×30000 • "));
    }

    void capturedIntoTheDeck()
    {
        TestEnvironment env;
        MemoryStoreContext store;
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        // The deck needs its store before the builder adds anything.
        deck.configure(&store);
        ImagePayloadBuilder builder(deck, *env.media);
        int sounds = 0;
        // Counts copy-sound calls; the duplicate copy below still plays the sound.
        builder.setCopySound([&] { ++sounds; });
        const ImagePayloadBuilder::Source source{QStringLiteral("org.example.Shot"), QStringLiteral("Shot"),
                                                 QStringLiteral("#0A84FF")};
        FakePasteboard pasteboard;

        // Offered only as TIFF: stored as PNG.
        pasteboard.copy(imageOn(PasteboardType::tiff, encoded(picture(640, 480), "TIFF")));
        builder.processImagePayload(pasteboard, source);
        // Processing may finish later, so the count is retried while the event loop runs.
        QTRY_COMPARE(deck.items().size(), 1);
        const DeckItemPtr clip = deck.items().first();
        QCOMPARE(clip->kind(), DeckItemKind::image);
        QCOMPARE(clip->previewText(), QStringLiteral("Screenshot / Image"));
        QVERIFY(!clip->rawText());
        const QByteArray stored = *env.media->loadFile(*clip->payloadFilename());
        QVERIFY(stored.startsWith("\x89PNG"));
        QCOMPARE(clip->contentHash(), ContentHash::sha256Data(stored));
        QCOMPARE(clip->payloadSizeBytes(), stored.size());
        // A 640×480 picture scaled to 360 wide keeps 4:3, so 360 × 480 / 640 = 270 high.
        QCOMPARE(QImageReader(env.media->fileURL(*clip->thumbnailFilename())).size(), QSize(360, 270));
        QCOMPARE(sounds, 1);

        // The same picture again: one clip, and no second set of files.
        builder.processImagePayload(pasteboard, source);
        QTRY_COMPARE(sounds, 2);
        QCOMPARE(deck.items().size(), 1);
        // Only two files, the PNG payload and its thumbnail, so the duplicate wrote nothing new.
        QCOMPARE(QDir(env.media->mediaDirectory()).entryList(QDir::Files).size(), 2);

        // Random bytes under an image type record nothing.
        pasteboard.copy(imageOn(PasteboardType::png, QByteArray(100, 'x')));
        builder.processImagePayload(pasteboard, source);
        // There is nothing to wait for on a rejection, so a fixed pause lets any queued work run
        // before the check.
        QTest::qWait(100);
        QCOMPARE(deck.items().size(), 1);
    }

    void fileClips()
    {
        TestEnvironment env;
        MemoryStoreContext store;
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        deck.configure(&store);
        ImagePayloadBuilder builder(deck, *env.media);
        const ImagePayloadBuilder::Source source{QStringLiteral("org.gnome.Nautilus"),
                                                 QStringLiteral("Files"), QStringLiteral("#0A84FF")};
        FakePasteboard pasteboard;
        PasteboardSnapshot files;
        // Two URLs are offered, but only one clip results, and it is the first one.
        files.fileUrls = {QUrl::fromLocalFile(QStringLiteral("/home/u/Report 2026.pdf")),
                          QUrl::fromLocalFile(QStringLiteral("/home/u/other.txt"))};
        pasteboard.copy(files);
        builder.processFilePayload(pasteboard, source);
        builder.processFilePayload(pasteboard, source); // the same file again
        QCOMPARE(deck.items().size(), 1);
        const DeckItemPtr clip = deck.items().first();
        QCOMPARE(clip->kind(), DeckItemKind::file);
        QCOMPARE(clip->previewText(), QStringLiteral("Report 2026.pdf"));
        // rawText is the percent-encoded URL and previewText the decoded file name. The hash and
        // size use the local path: "/home/u/" (8 characters) plus "Report 2026.pdf" (15) makes 23.
        QCOMPARE(clip->rawText(), QStringLiteral("file:///home/u/Report%202026.pdf"));
        QCOMPARE(clip->contentHash(), ContentHash::sha256(QStringLiteral("/home/u/Report 2026.pdf")));
        QCOMPARE(clip->payloadSizeBytes(), 23);
        // The subtitle names the suffix in capitals; a file without a suffix gets "File • " with
        // nothing after it.
        QCOMPARE(clip->metadataSubtitle(), QStringLiteral("File • PDF"));
        QCOMPARE(ImagePayloadBuilder::fileClip(QUrl::fromLocalFile(QStringLiteral("/etc/hostname")), source)
                     ->metadataSubtitle(),
                 QStringLiteral("File • "));
        // A folder with and without its trailing slash: one title, one hash.
        const auto slash =
            ImagePayloadBuilder::fileClip(QUrl(QStringLiteral("file:///home/u/Projects/")), source);
        const auto plain =
            ImagePayloadBuilder::fileClip(QUrl(QStringLiteral("file:///home/u/Projects")), source);
        QCOMPARE(slash->previewText(), QStringLiteral("Projects"));
        QCOMPARE(slash->contentHash(), plain->contentHash());
        QCOMPARE(slash->rawText(), plain->rawText());
        QCOMPARE(ImagePayloadBuilder::fileClip(QUrl(QStringLiteral("file:///")), source)->rawText(),
                 QStringLiteral("file:///"));
    }
};

QTEST_MAIN(tst_ImagePayloadBuilder)
#include "tst_ImagePayloadBuilder.moc"

/*
 * Builds clips from copied images and files. For an image, imageBytes picks the pasteboard's
 * bytes, and prepare checks them on a worker thread, converting them to PNG when needed.
 * addPrepared then has MediaStorageService write the files; once they are saved, store puts the
 * clip into the deck and plays the copy sound if one was set. A file or folder becomes a clip at
 * once through fileClip, which holds its path as an encoded URL together with a hash of that path.
 */
#include "ImagePayloadBuilder.h"

#include "core/Logging.h"

#include "core/Clock.h"
#include "deck/DeckCacheManager.h"
#include "model/ContentHash.h"
#include "platform/Pasteboard.h"
#include "platform/PasteboardTypes.h"
#include "storage/MediaStorageService.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// True when the bytes begin with either signature held below; such bytes are kept as they are and
// never re-encoded.
bool hasSignature(const QByteArray& bytes)
{
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray jpeg("\xff\xd8\xff", 3);
    return bytes.startsWith(png) || bytes.startsWith(jpeg);
}
} // namespace

ImagePayloadBuilder::ImagePayloadBuilder(DeckCacheManager& deck, MediaStorageService& media, QObject* parent)
    : QObject(parent)
    , m_deck(deck)
    , m_media(media)
{
}

std::optional<QByteArray> ImagePayloadBuilder::imageBytes(const Pasteboard& pasteboard)
{
    // The three preferred types are tried in this order, so a pasteboard offering both PNG and
    // TIFF yields its PNG; a type whose data is missing or empty is passed over.
    for (const QString& type : {PasteboardType::png, PasteboardType::tiff, PasteboardType::jpeg}) {
        if (auto bytes = pasteboard.data(type); bytes && !bytes->isEmpty()) {
            return bytes;
        }
    }
    // Any other image format the owner offered; it is converted below.
    const QStringList types = pasteboard.types();
    // The owner's own order of types decides which other image type is taken.
    for (const QString& type : types) {
        if (type.startsWith(QLatin1String("image/"))) {
            if (auto bytes = pasteboard.data(type); bytes && !bytes->isEmpty()) {
                return bytes;
            }
        }
    }
    return std::nullopt;
}

QString ImagePayloadBuilder::describe(int width, int height, qint64 bytes)
{
    // Example: 1920×1080 with 2,097,152 bytes gives "1920×1080 • 2.0 MB"; with either side below 1
    // it gives "Image • 2.0 MB".
    const QString size = QString::asprintf("%.1f MB", double(bytes) / 1048576.0);
    if (width >= 1 && height >= 1) {
        return QStringLiteral("%1×%2 • %3").arg(width).arg(height).arg(size);
    }
    return QStringLiteral("Image • ") + size;
}

std::optional<ImagePayloadBuilder::Prepared> ImagePayloadBuilder::prepare(const QByteArray& original)
{
    if (original.isEmpty()) {
        return std::nullopt;
    }
    // The reader works on an in-memory copy; when no image format recognizes the bytes, canRead
    // fails and nothing is recorded.
    QBuffer buffer;
    buffer.setData(original);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead()) {
        return std::nullopt;
    }
    Prepared p;
    p.bytes = original;
    // The size comes from the header without decoding; an invalid size leaves 0×0 until a decoded
    // image can supply it.
    const QSize size = reader.size();
    p.width = size.isValid() ? size.width() : 0;
    p.height = size.isValid() ? size.height() : 0;

    // Only bytes lacking both signatures are decoded and re-encoded as PNG; PNG and JPEG copies
    // skip decoding entirely.
    if (!hasSignature(original)) {
        // Decoding is bounded by Qt's allocation limit, so a header that claims a gigantic picture fails here
        // instead of taking the memory; the original bytes then stay.
        const QImage image = reader.read();
        if (!image.isNull()) {
            QByteArray png;
            QBuffer out(&png);
            out.open(QIODevice::WriteOnly);
            if (QImageWriter(&out, "png").write(image)) {
                p.bytes = png;
                // The decoded image supplies the dimensions only when the header gave none.
                if (p.width < 1 || p.height < 1) {
                    p.width = image.width();
                    p.height = image.height();
                }
            }
        }
    }
    // The limit applies to the bytes that will be stored: a small TIFF whose PNG form exceeds
    // 26,214,400 bytes is refused, while a failed conversion is judged by its original size.
    if (p.bytes.size() > maxImageBytes) {
        qCInfo(lcCapture) << "image not recorded: larger than" << maxImageBytes << "bytes";
        return std::nullopt;
    }
    // The hash and subtitle describe the bytes that are kept after any conversion, not the bytes
    // read from the pasteboard.
    p.contentHash = ContentHash::sha256Data(p.bytes);
    p.subtitle = describe(p.width, p.height, p.bytes.size());
    return p;
}

DeckItemPtr ImagePayloadBuilder::fileClip(const QUrl& copiedUrl, const Source& source)
{
    // A folder copied as "…/name/" is the same folder as "…/name": one title, one hash, one clip.
    QString path = copiedUrl.toLocalFile();
    // Example: "/a/b/" becomes "/a/b"; a lone "/" stays, because the loop stops at size 1.
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    // The copied URL is reused when nothing was trimmed; otherwise a new one is built from the
    // trimmed path.
    const QUrl url = path == copiedUrl.toLocalFile() ? copiedUrl : QUrl::fromLocalFile(path);
    // A folder or a name without a dot has an empty suffix, which leaves the subtitle as "File •
    // ".
    const QString suffix = QFileInfo(path).suffix();
    // payloadSizeBytes is the UTF-8 length of the path, not the size of the file.
    return std::make_shared<DeckItem>(DeckItem::Attributes{
        .id = QUuid::createUuid(),
        .contentHash = ContentHash::sha256(path),
        .kind = DeckItemKind::file,
        .previewText = QFileInfo(path).fileName(),
        .rawText = QString::fromUtf8(url.toEncoded()),
        .payloadSizeBytes = path.toUtf8().size(),
        .sourceAppBundleID = source.bundleID,
        .sourceAppName = source.name,
        .headerTintHex = source.tintHex,
        .metadataSubtitle = QStringLiteral("File • ") + suffix.toUpper(),
        .createdAt = Clock::shared().now(),
    });
}

void ImagePayloadBuilder::store(const DeckItemPtr& item)
{
    // Every clip reaches upsertItem, repeats included, and the sound plays after each.
    m_deck.upsertItem(item);
    if (m_playCopySound) {
        m_playCopySound();
    }
}

void ImagePayloadBuilder::processFilePayload(const Pasteboard& pasteboard, const Source& source)
{
    const QList<QUrl> urls = pasteboard.fileUrls();
    if (!urls.isEmpty()) {
        addFile(urls.first(), source); // further files of the same copy are ignored
    }
}

void ImagePayloadBuilder::addFile(const QUrl& url, const Source& source)
{
    store(fileClip(url, source));
}

void ImagePayloadBuilder::processImagePayload(const Pasteboard& pasteboard, const Source& source)
{
    // The pasteboard is read here on the calling thread; the worker below gets only a copy of the
    // bytes.
    const auto bytes = imageBytes(pasteboard);
    if (!bytes) {
        qCInfo(lcCapture) << "image not recorded: the clipboard gave no picture that can be read";
        return;
    }
    // Decoding and re-encoding a TIFF or BMP of a 4K screen takes a second: it runs away from the main
    // thread, like the write of the files after it.
    QtConcurrent::run([original = *bytes] {
        return prepare(original);
    }).then(this, [this, source](const std::optional<Prepared>& prepared) {
        if (prepared) {
            addPrepared(*prepared, source);
        }
    });
}

void ImagePayloadBuilder::addPrepared(const Prepared& prepared, const Source& source)
{
    // The callback captures a copy of prepared, since the reference passed in need not outlive the
    // asynchronous save.
    m_media.saveImageData(prepared.bytes, this,
                          [this, p = prepared, source](std::optional<MediaStorageService::ImageSave> saved) {
                              // A failed save records nothing, so a clip never names files that
                              // were not written.
                              if (!saved) {
                                  qCWarning(lcCapture) << "image not recorded: its file could not be saved";
                                  return;
                              }
                              // The same picture again: the deck keeps its clip's files and removes these.
                              store(std::make_shared<DeckItem>(DeckItem::Attributes{
                                  .id = QUuid::createUuid(),
                                  .contentHash = p.contentHash,
                                  .kind = DeckItemKind::image,
                                  .previewText = previewText,
                                  .payloadFilename = saved->payloadFilename,
                                  .thumbnailFilename = saved->thumbnailFilename,
                                  .payloadSizeBytes = saved->sizeBytes,
                                  .sourceAppBundleID = source.bundleID,
                                  .sourceAppName = source.name,
                                  .headerTintHex = source.tintHex,
                                  .metadataSubtitle = p.subtitle,
                                  .createdAt = Clock::shared().now(),
                              }));
                          });
}

/*
 * Keeps clip payloads (images with JPEG thumbnails, long texts) as files in a private Media folder
 * under the application data folder, named by fresh upper-case UUIDs. Every file is written to a
 * temporary name, synced and renamed, so a reader sees either the whole file or none. Saves are
 * first tried on the global thread pool and delivered on the main thread through `done`; a save
 * that meets a full disk joins a queue in arrival order. A timer then retries that queue one write
 * at a time on the single `m_fileThread`, which also runs background deletes and sweeps. Names
 * given back by callers pass through `safeName`, so only files directly in the folder are read or
 * removed.
 */
#include "MediaStorageService.h"

#include "core/Logging.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder is made with its parents, then limited to the owner (rwx------), so other local users
// cannot list or read the clips.
void makePrivateFolder(const QString& path)
{
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), 0700);
}

// The file names a finished save owns, used to delete them when nobody takes the result any more.
QStringList filesOf(const MediaStorageService::ImageSave& save)
{
    return {save.payloadFilename, save.thumbnailFilename};
}

QStringList filesOf(const MediaStorageService::TextSave& save)
{
    return {save.filename};
}

// For example "3F2A…-…" with no braces; the same UUID prefixes both the payload and the thumbnail
// of one image.
QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
} // namespace

MediaStorageService::MediaStorageService(const QString& applicationSupport, QObject* parent)
    : QObject(parent)
{
    const QString dataFolder = applicationSupport + QStringLiteral("/varnok");
    m_mediaDirectory = dataFolder + QStringLiteral("/Media");
    makePrivateFolder(dataFolder);
    makePrivateFolder(m_mediaDirectory);
    // One thread, so retries, deletes and sweeps run one after another and never race on the same
    // files.
    m_fileThread.setMaxThreadCount(1);
    m_spaceRetry = new QTimer(this);
    m_spaceRetry->setSingleShot(true);
    m_spaceRetry->setInterval(spaceRetryMs);
    connect(m_spaceRetry, &QTimer::timeout, this, &MediaStorageService::retryNext);
}

// Waits for the file thread's queued work, so no retry or sweep touches the folder after this
// object is gone.
MediaStorageService::~MediaStorageService()
{
    waitForBackgroundWork();
}

void MediaStorageService::waitForBackgroundWork()
{
    m_fileThread.waitForDone();
}

QString MediaStorageService::defaultApplicationSupport()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// Returns true only once the bytes are under `path`; on failure the temporary file is removed and
// `error` and `code` (errno) are filled when given.
bool MediaStorageService::writeAtomically(const QString& path, const QByteArray& bytes, QString* error,
                                          int* code)
{
    // What failed and the system's error name ("create: ENOTDIR"): never the path, which holds the user's
    // name, since the error may leave this machine in a usage signal.
    auto fail = [&](const QString& what) {
        const char* name = strerrorname_np(errno);
        if (error) {
            *error =
                QStringLiteral("%1: %2").arg(what, name ? QLatin1String(name) : QLatin1String("unknown"));
        }
        if (code) {
            *code = errno;
        }
        return false;
    };
    const QByteArray target = QFile::encodeName(path);
    // The temporary name sits beside the target so the rename stays on one file system; the random
    // suffix keeps concurrent writes of the same target apart.
    const QByteArray temporary = target + ".tmp-" + QUuid::createUuid().toByteArray(QUuid::Id128);
    // O_EXCL fails rather than reuse an existing file, and 0600 keeps the content private from the
    // start.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail(QStringLiteral("create"));
    }
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        // A write cut short by a signal wrote nothing and is tried again.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A zero return would loop forever, so it is handled as a failure too; errno is saved
        // because close and unlink may change it before `fail` reads it.
        if (written <= 0) {
            const int saved = errno;
            ::close(fd);
            ::unlink(temporary.constData());
            errno = saved;
            return fail(QStringLiteral("write"));
        }
        data += written;
        left -= written;
    }
    // The data reaches the disk before the rename, so a crash cannot leave the target name on an
    // empty or partial file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temporary.constData());
        errno = saved;
        return fail(QStringLiteral("write"));
    }
    // rename replaces any existing target in one step.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int saved = errno;
        ::unlink(temporary.constData());
        errno = saved;
        return fail(QStringLiteral("save"));
    }
    return true;
}

// Returns an empty array when the bytes cannot be decoded or are too large to decode.
QByteArray MediaStorageService::makeThumbnail(const QByteArray& imageBytes)
{
    QBuffer buffer;
    buffer.setData(imageBytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage image = decodeWithin(reader, thumbnailMaxPixels);
    return image.isNull() ? QByteArray() : encodeJpeg(image, thumbnailQuality);
}

QImage MediaStorageService::decodeWithin(QImageReader& reader, int bound)
{
    const QSize size = reader.size();
    // The size comes from the header without decoding; a picture over the pixel limit is refused
    // before any memory is spent on it. The product is taken in 64 bits, since width times height
    // can pass the int range.
    if (size.isValid() && qint64(size.width()) * size.height() > maxDecodePixels) {
        return {};
    }
    return readScaled(reader, bound);
}

// Scales so neither side passes `bound`, keeping the aspect ratio; with a bound of 400, a
// 4000×3000 picture comes back as 400×300.
QImage MediaStorageService::readScaled(QImageReader& reader, int bound)
{
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A decoder that scales while it decodes keeps the picture's format, and a one-bit or palette picture
    // scaled in its own format can only pick pixels, never blend them: read those whole.
    const QImage::Format format = reader.imageFormat();
    const bool fewColours = format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
                            format == QImage::Format_Indexed8 || format == QImage::Format_Invalid;
    // A picture already within the bound, or of unknown size, is read at full size.
    if (!fewColours && size.isValid() && (size.width() > bound || size.height() > bound)) {
        reader.setScaledSize(size.scaled(bound, bound, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    // Reached when the decoder ignored the scaled size or the format was read whole; smaller-depth
    // images are turned to 32 bits first so the smooth scaling can blend.
    if (image.width() > bound || image.height() > bound) {
        if (image.depth() < 32) {
            image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                  : QImage::Format_RGB32);
        }
        image = image.scaled(bound, bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

// Makes a thumbnail for an image already on disk and returns its new file name; nullopt on a read,
// size, decode or write failure, with no error given.
std::optional<QString> MediaStorageService::writeThumbnailFor(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxImageBytes) {
        return std::nullopt;
    }
    const QByteArray thumbnail = makeThumbnail(file.readAll());
    if (thumbnail.isEmpty()) {
        return std::nullopt;
    }
    const QString name = newUuid() + QStringLiteral("_thumb.jpg");
    if (!writeAtomically(m_mediaDirectory + u'/' + name, thumbnail, nullptr)) {
        return std::nullopt;
    }
    return name;
}

QByteArray MediaStorageService::encodeJpeg(const QImage& picture, int quality)
{
    QImage image = picture;
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: lay the picture on white rather than on black.
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        painter.end();
        image = opaque;
    }
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        return {};
    }
    return jpeg;
}

MediaStorageService::Outcome<MediaStorageService::ImageSave>
MediaStorageService::writeImageData(const QByteArray& bytes) const
{
    return writeImageDataIn(m_mediaDirectory, bytes);
}

MediaStorageService::Outcome<MediaStorageService::ImageSave>
MediaStorageService::writeImageDataIn(const QString& folder, const QByteArray& bytes)
{
    // Too large: an empty outcome with no error and code 0, so `save` does not queue it and
    // delivers nullopt without a warning.
    if (bytes.size() > maxImageBytes) {
        return {};
    }
    const QString uuid = newUuid();
    ImageSave save{uuid + QStringLiteral("_raw.png"), uuid + QStringLiteral("_thumb.jpg"), bytes.size()};
    QString error;
    int code = 0;
    // The payload goes first; the thumbnail is only made once the payload is safely stored.
    if (!writeAtomically(folder + u'/' + save.payloadFilename, bytes, &error, &code)) {
        return {std::nullopt, error, code};
    }
    const QByteArray thumbnail = makeThumbnail(bytes);
    // An undecodable image is still kept; readers fall back to the payload when the thumbnail is missing.
    if (!thumbnail.isEmpty() &&
        !writeAtomically(folder + u'/' + save.thumbnailFilename, thumbnail, &error, &code)) {
        // Written again as a whole, or not at all: no file without its clip.
        ::unlink(QFile::encodeName(folder + u'/' + save.payloadFilename).constData());
        return {std::nullopt, error, code};
    }
    return {save, {}};
}

MediaStorageService::Outcome<MediaStorageService::TextSave>
MediaStorageService::writeTextPayload(const QString& text) const
{
    return writeTextPayloadIn(m_mediaDirectory, text);
}

MediaStorageService::Outcome<MediaStorageService::TextSave>
MediaStorageService::writeTextPayloadIn(const QString& folder, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The limit is on the UTF-8 bytes that are written, not on the string's length.
    if (utf8.size() > maxTextBytes) {
        return {};
    }
    TextSave save{newUuid() + QStringLiteral("_payload.txt"), utf8.size()};
    QString error;
    int code = 0;
    if (!writeAtomically(folder + u'/' + save.filename, utf8, &error, &code)) {
        return {std::nullopt, error, code};
    }
    return {save, {}};
}

// ENOSPC (no space on the device) and EDQUOT (the user's quota is used up) are the only failures
// that wait; any other error is delivered at once.
bool MediaStorageService::isOutOfSpace(int code)
{
    return code == ENOSPC || code == EDQUOT;
}

// A write that may have to wait for space: tried away from the main thread, its result handed over on it.
struct MediaStorageService::Waiting {
    QString what;
    qint64 bytes = 0;
    std::function<bool()> attempt; // any thread: false while the disk is full
    std::function<void()> deliver; // main thread, once attempt() gave true or the write was given up
    // Set when the write is handed over, so a retry that finishes after `retryWaitingNow` already
    // took it does not deliver it twice.
    bool delivered = false;
};

// `write` runs on a worker thread; `done` runs on the main thread and only while `context` still
// exists. `bytes` counts toward the limit on what may wait for space.
template <typename T>
void MediaStorageService::save(std::function<Outcome<T>()> write, qint64 bytes, QObject* context,
                               std::function<void(std::optional<T>)> done, const QString& what,
                               const QString& site)
{
    auto result = std::make_shared<Outcome<T>>();
    auto waiting = std::make_shared<Waiting>();
    waiting->what = what;
    waiting->bytes = bytes;
    // True when the file is written or when it failed for a reason other than space; false only
    // when it should wait.
    waiting->attempt = [write, result] {
        *result = write();
        return result->value || !isOutOfSpace(result->code);
    };
    // The shared `result` holds the last attempt's outcome, so deliver reports what the final try
    // gave.
    waiting->deliver = [this, context = QPointer<QObject>(context), done, what, site, result] {
        if (!result->error.isEmpty()) {
            qCWarning(lcStore).noquote() << what << "could not be saved:" << result->error;
            Q_EMIT saveFailed(result->error, result->code, site);
        }
        if (context) {
            done(result->value);
        } else if (result->value) {
            // Nobody takes the clip any more: its files go.
            for (const QString& name : filesOf(*result->value)) {
                deleteFile(name);
            }
        }
    };
    // Behind the clips that already wait: they are written in the order they came.
    if (!m_waiting.isEmpty()) {
        waitForSpace(waiting);
        return;
    }
    // The first try runs on the global pool, not the file thread, so a new clip is not held up
    // behind queued retries or sweeps; the continuation runs on this object's thread.
    QtConcurrent::run([waiting] { return waiting->attempt(); }).then(this, [this, waiting](bool finished) {
        if (finished) {
            waiting->deliver();
        } else {
            waitForSpace(waiting);
        }
    });
}

void MediaStorageService::waitForSpace(const std::shared_ptr<Waiting>& waiting)
{
    // Over the limit the write is given up: `deliver` reports the out-of-space error and `done`
    // gets nullopt.
    if (m_waitingBytes + waiting->bytes > maxWaitingBytes) {
        qCWarning(lcStore).noquote() << waiting->what << "given up: the disk is full and"
                                     << m_waitingBytes / (1024 * 1024) << "MiB already wait for space";
        waiting->deliver();
        return;
    }
    qCWarning(lcStore).noquote() << waiting->what << "waits for space on the disk";
    m_waiting.append(waiting);
    m_waitingBytes += waiting->bytes;
    // While a retry is in flight, its continuation restarts the timer or moves on, so a second
    // timer is not started.
    if (!m_spaceRetry->isActive() && !m_retrying) {
        m_spaceRetry->start();
    }
    Q_EMIT waitingForSpaceChanged();
}

// Tries only the oldest waiting write; later ones stay behind it so they are written in the order
// they came.
void MediaStorageService::retryNext()
{
    if (m_retrying || m_waiting.isEmpty()) {
        return;
    }
    m_retrying = true;
    // Held by shared pointer so the attempt stays valid even if `retryWaitingNow` takes it off the
    // queue meanwhile.
    const auto first = m_waiting.first();
    QtConcurrent::run(&m_fileThread, [first] {
        return first->attempt();
    }).then(this, [this, first](bool written) {
        m_retrying = false;
        if (!written) {
            m_spaceRetry->start();
            return;
        }
        // `removeOne` fails when `retryWaitingNow` already delivered and removed it; then only the
        // loop goes on.
        if (!first->delivered && m_waiting.removeOne(first)) {
            first->delivered = true;
            m_waitingBytes -= first->bytes;
            first->deliver();
            Q_EMIT waitingForSpaceChanged();
        }
        retryNext(); // the next one at once: there is space now
    });
}

// Tries every waiting write now on the calling thread, in order, and stops at the first that still
// has no space.
void MediaStorageService::retryWaitingNow()
{
    // Lets a retry in flight finish first, so the same write is not attempted on two threads at
    // once.
    m_fileThread.waitForDone();
    bool changed = false;
    while (!m_waiting.isEmpty() && m_waiting.first()->attempt()) {
        const auto first = m_waiting.takeFirst();
        first->delivered = true;
        m_waitingBytes -= first->bytes;
        first->deliver();
        changed = true;
    }
    if (changed) {
        Q_EMIT waitingForSpaceChanged();
    }
}

void MediaStorageService::saveImageData(const QByteArray& bytes, QObject* context,
                                        std::function<void(std::optional<ImageSave>)> done)
{
    save<ImageSave>([folder = m_mediaDirectory, bytes] { return writeImageDataIn(folder, bytes); },
                    bytes.size(), context, std::move(done), QStringLiteral("an image"),
                    QStringLiteral("MediaStorage.saveImage"));
}

void MediaStorageService::saveTextPayload(const QString& text, QObject* context,
                                          std::function<void(std::optional<TextSave>)> done)
{
    // Two bytes per UTF-16 code unit: an estimate of the text's memory while it waits, not of the
    // file's size.
    save<TextSave>([folder = m_mediaDirectory, text] { return writeTextPayloadIn(folder, text); },
                   text.size() * 2, context, std::move(done), QStringLiteral("a long text"),
                   QStringLiteral("MediaStorage.saveText"));
}

// Keeps only the part after the last slash: "a/../b.png" gives "b.png"; a name ending in a slash,
// ".", or ".." gives nullopt.
std::optional<QString> MediaStorageService::safeName(const QString& name)
{
    const QString last = name.section(u'/', -1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..")) {
        return std::nullopt;
    }
    return last;
}

// Builds the full path in the Media folder from the last path part of `name`.
QString MediaStorageService::fileURL(const QString& name) const
{
    return m_mediaDirectory + u'/' + name.section(u'/', -1);
}

std::optional<QByteArray> MediaStorageService::loadFile(const QString& name) const
{
    const auto safe = safeName(name);
    if (!safe) {
        return std::nullopt;
    }
    QFile file(fileURL(*safe));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

std::optional<QString> MediaStorageService::loadTextPayload(const QString& name) const
{
    const auto bytes = loadFile(name);
    if (!bytes) {
        return std::nullopt;
    }
    return QString::fromUtf8(*bytes);
}

void MediaStorageService::deleteFile(const std::optional<QString>& name) const
{
    if (!name) {
        return;
    }
    if (const auto safe = safeName(*name)) {
        QFile::remove(fileURL(*safe));
    }
}

// Names that `safeName` refuses are skipped; the removals run after any earlier work on the file
// thread.
QFuture<void> MediaStorageService::deleteFilesInBackground(const QStringList& names)
{
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names) {
        if (const auto safe = safeName(name)) {
            paths.append(fileURL(*safe));
        }
    }
    return QtConcurrent::run(&m_fileThread, [paths] {
        for (const QString& path : paths) {
            ::unlink(QFile::encodeName(path).constData());
        }
    });
}

// Removes files in the Media folder that are neither in `referenced` nor newer than `notAfter`,
// and gives the count removed.
QFuture<int> MediaStorageService::sweepUnreferenced(QSet<QString> referenced, const QDateTime& notAfter,
                                                    NamedElsewhere namedElsewhere)
{
    return QtConcurrent::run(&m_fileThread, [folder = m_mediaDirectory, referenced = std::move(referenced),
                                             notAfter, namedElsewhere = std::move(namedElsewhere)]() mutable {
        // A file that a backup still names is the only copy of that clip's content once the backup is
        // restored.
        if (namedElsewhere) {
            const auto elsewhere = namedElsewhere();
            // When the other names cannot be learned, nothing is removed: a needed file may be
            // among them.
            if (!elsewhere) {
                return 0;
            }
            referenced.unite(*elsewhere);
        }
        int removed = 0;
        // Only the folder's top level is swept, and symbolic links are left in place.
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            // Files changed at or after `notAfter` may belong to a save whose clip is not yet
            // recorded, so they stay.
            if (referenced.contains(info.fileName()) || info.lastModified() >= notAfter) {
                continue;
            }
            if (::unlink(QFile::encodeName(info.filePath()).constData()) == 0) {
                ++removed;
            }
        }
        return removed;
    });
}

// Sums file sizes through all subfolders, hidden files included; symbolic links are counted by
// what they point to.
qint64 MediaStorageService::calculateTotalMediaSize() const
{
    qint64 total = 0;
    QDirIterator it(m_mediaDirectory, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void MediaStorageService::purgeAllMedia() const
{
    QDir folder(m_mediaDirectory);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A link to a folder also reports isDir; it is removed as a link, so nothing outside the
        // Media folder is deleted.
        if (entry.isDir() && !entry.isSymLink()) {
            QDir(entry.absoluteFilePath()).removeRecursively();
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

#pragma once

#include "model/PayloadReader.h"

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class QImageReader;

// Keeps the bulky parts of clips (image bytes, thumbnails, very large texts) as files in one media folder.
// Clips refer to them by bare names; a name can never reach outside the folder.
class QTimer;

class MediaStorageService : public QObject, public PayloadReader {
    Q_OBJECT
public:
    static constexpr qint64 maxImageBytes = 26'214'400; // 25 MiB
    static constexpr qint64 maxTextBytes = 52'428'800;  // 50 MiB
    static constexpr int thumbnailMaxPixels = 360;
    // The largest picture decoded for a thumbnail, in pixels (8K is 33 million): past it, a picture (a
    // decompression bomb of a few MB can claim billions) gets no thumbnail rather than seconds of work.
    static constexpr qint64 maxDecodePixels = 50'000'000;
    static constexpr int thumbnailQuality = 85;

    struct ImageSave {
        QString payloadFilename;
        QString thumbnailFilename;
        qint64 sizeBytes = 0;
    };
    struct TextSave {
        QString filename;
        qint64 sizeBytes = 0;
    };
    template <typename T> struct Outcome {
        std::optional<T> value;
        QString error; // set when a write failed: what failed and the system's error name, no path
        int code = 0;  // the system's error number
    };

    // `applicationSupport` is the folder that holds varnok/; varnok/ and varnok/Media/ are created 0700.
    explicit MediaStorageService(const QString& applicationSupport, QObject* parent = nullptr);
    ~MediaStorageService() override;

    static QString defaultApplicationSupport();

    QString mediaDirectory() const { return m_mediaDirectory; }

    // Memory that files waiting for space on a full disk may hold; past it, a clip's files are given up.
    static constexpr qint64 maxWaitingBytes = 268'435'456; // 256 MiB
    // How often writes that wait for space are tried again.
    static constexpr int spaceRetryMs = 3000;

    // Writes away from the main thread; `done` runs on the main thread while `context` lives. Failed writes
    // are reported by saveFailed. On a full disk the bytes wait in memory and are written, in the order
    // they came, as soon as there is space again; `done` runs then.
    void saveImageData(const QByteArray& bytes, QObject* context,
                       std::function<void(std::optional<ImageSave>)> done);
    void saveTextPayload(const QString& text, QObject* context,
                         std::function<void(std::optional<TextSave>)> done);

    // The same work, synchronously, on the calling thread; nothing is reported.
    Outcome<ImageSave> writeImageData(const QByteArray& bytes) const;
    Outcome<TextSave> writeTextPayload(const QString& text) const;

    std::optional<QString> loadTextPayload(const QString& name) const override;
    std::optional<QByteArray> loadFile(const QString& name) const override;
    // The location of a name inside the media folder; the file need not exist.
    QString fileURL(const QString& name) const;
    void deleteFile(const std::optional<QString>& name) const;
    // Deletes many files away from the calling thread.
    QFuture<void> deleteFilesInBackground(const QStringList& names);
    // Deletes, away from the calling thread, every file of the media folder that is not named in
    // `referenced` nor by `namedElsewhere` (asked on that thread; nothing there means it cannot tell, and no
    // file goes) and was last modified before `notAfter`; the future gives how many went.
    using NamedElsewhere = std::function<std::optional<QSet<QString>>()>;
    QFuture<int> sweepUnreferenced(QSet<QString> referenced, const QDateTime& notAfter,
                                   NamedElsewhere namedElsewhere = {});
    // Waits for the background deletions.
    void waitForBackgroundWork();
    // Clips whose files wait for space.
    int waitingForSpace() const { return int(m_waiting.size()); }
    // Tries the waiting writes at once, on the calling thread (before a quit).
    void retryWaitingNow();
    static bool isOutOfSpace(int code);
    qint64 calculateTotalMediaSize() const;
    void purgeAllMedia() const;

    // Writes `bytes` to `path` through a private temporary file and a rename, owner-only.
    static bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error,
                                int* code = nullptr);
    // A picture as JPEG, laid on white where it is transparent; empty on failure. `quality` is Qt's, -1 for
    // the encoder's default.
    static QByteArray encodeJpeg(const QImage& image, int quality = -1);
    // A JPEG thumbnail no larger than 360 pixels on either side, orientation applied; empty on failure and
    // for a picture beyond the decode budget.
    static QByteArray makeThumbnail(const QByteArray& imageBytes);
    // The picture `reader` reads, no larger than `bound` pixels on either side, orientation applied; a null
    // image when it cannot be read or is beyond the decode budget.
    static QImage decodeWithin(QImageReader& reader, int bound);
    // The same without the budget, which the caller has checked. Pictures of few colours (one-bit and
    // palette pictures: scans, diagrams, screenshots of text) are made full-colour before they are scaled,
    // so their lines shade into the colour between rather than break up into noise.
    static QImage readScaled(QImageReader& reader, int bound);
    // Makes a thumbnail for the picture file at `path` and writes it into the media folder: its name, or
    // nothing. Any thread.
    std::optional<QString> writeThumbnailFor(const QString& path) const;

Q_SIGNALS:
    // A write on behalf of saveImageData or saveTextPayload failed: what kind of failure, the system's error
    // number and which save it was; never a path or a clip's text.
    void saveFailed(const QString& kind, int code, const QString& context);
    // Files began or ended waiting for space.
    void waitingForSpaceChanged();

private:
    struct Waiting;
    template <typename T>
    void save(std::function<Outcome<T>()> write, qint64 bytes, QObject* context,
              std::function<void(std::optional<T>)> done, const QString& what, const QString& site);
    void waitForSpace(const std::shared_ptr<Waiting>& waiting);
    void retryNext();

    // The background work touches no member, so it may outlive the service.
    static Outcome<ImageSave> writeImageDataIn(const QString& folder, const QByteArray& bytes);
    static Outcome<TextSave> writeTextPayloadIn(const QString& folder, const QString& text);
    // The last path component, or nothing for "", "." and "..".
    static std::optional<QString> safeName(const QString& name);

    QString m_mediaDirectory;
    // Deletions and the sweep run one at a time, never on the pool that writes new clips' files.
    QThreadPool m_fileThread;
    QList<std::shared_ptr<Waiting>> m_waiting;
    qint64 m_waitingBytes = 0;
    bool m_retrying = false;
    QTimer* m_spaceRetry = nullptr;
};

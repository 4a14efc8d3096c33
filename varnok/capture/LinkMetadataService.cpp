/*
 * Builds a link's card metadata: the page title and a small JPEG of its preview picture.
 * fetchMetadata creates a LinkFetch, which owns one request chain. It fetches the page, parses it
 * on the single worker thread, fetches the picture, decodes it with previewJpeg and saves it
 * through MediaStorageService. Every hop goes through the same scheme, host and address checks,
 * and redirects are followed by hand so each new location is checked again. One QTimer and a
 * matching QDeadlineTimer bound the whole chain. Each outcome ends in finish(), which answers at
 * most once and deletes the fetch.
 */
#include "LinkMetadataService.h"

#include "BuildInfo.h"
#include "LinkPageParser.h"
#include "core/Logging.h"
#include "storage/MediaStorageService.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QFuture>
#include <QHostInfo>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

#include <vector>

namespace {

// Only these five codes are followed. Any other 3xx, such as 304, falls through to the 2xx check
// and fails.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The build version is appended to a browser-like product string sent with every request.
QString userAgent()
{
    return QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) varnok/%1")
        .arg(QString::fromLatin1(BuildInfo::version));
}

} // namespace

// Works only from the encoded bytes; nothing is decoded until the header's size has passed the
// pixel limit.
QByteArray LinkMetadataService::previewJpeg(const QByteArray& bytes)
{
    // A small file can describe a huge picture (a 138 KB PNG of 5700×5700 decodes to 130 MB): the header
    // decides how it is decoded, or whether at all.
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    const QSize size = reader.size();
    // A header that cannot be read, or a zero side, gives an empty answer rather than a decode
    // attempt.
    if (!size.isValid() || size.isEmpty()) {
        return {};
    }
    // Only JPEG is decoded at a smaller size directly; other handlers that accept a scaled size decode the
    // whole picture first.
    // It decodes at no less than an eighth of each side.
    const bool decodesScaled = reader.format() == "jpeg";
    // Example with maxDecodedPixels of 16,777,216: a 5700×5700 PNG (32,490,000 pixels) is refused.
    // The same size as JPEG passes, since its limit is 64 times larger (1,073,741,824, an eighth
    // of each side squared).
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > (decodesScaled ? maxDecodedPixels * 64 : maxDecodedPixels)) {
        return {};
    }
    const QImage image = MediaStorageService::readScaled(reader, previewDecodeSide);
    return image.isNull() ? QByteArray() : MediaStorageService::encodeJpeg(image);
}

// One fetch: the page, then its preview image, each through the same host and address checks, all within
// one time limit. Deletes itself when it has answered.
class LinkFetch : public QObject {
public:
    // The fetch is a child of the service, so any fetch still pending is destroyed with it.
    // m_hasContext records whether a context was given at all, so that finish can tell a context
    // that died from one that never existed.
    LinkFetch(LinkMetadataService& service, QObject* context, std::function<void(LinkMetadata)> done)
        : QObject(&service)
        , m_service(service)
        , m_context(context)
        , m_hasContext(context != nullptr)
        , m_done(std::move(done))
    {
        m_deadline.setSingleShot(true);
        m_deadline.setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
        m_deadline.setInterval(LinkMetadataService::timeout);
        // The reply is disconnected before it is aborted, so its finished handler cannot run
        // `then` on a fetch that has already answered.
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            qCInfo(lcNetwork) << "link preview given up at the time limit";
            if (m_reply) {
                m_reply->disconnect(this);
                m_reply->abort();
                m_reply->deleteLater();
            }
            finish();
        });
    }

    // Must be called once, right after construction; both deadlines start here, so the parser's
    // limit ends at the same moment as the timer.
    void start(const QUrl& url, const QString& domain)
    {
        m_result.domain = domain;
        m_deadline.start();
        m_limit = QDeadlineTimer(LinkMetadataService::timeout);
        get(url, LinkMetadataService::maxPageBytes, true, 0, [this](std::optional<Response> page) {
            if (!page) {
                finish();
                return;
            }
            // The parser stops where the fetch gives up.
            QtConcurrent::run(&m_service.m_workers, [page = std::move(*page), deadline = m_limit] {
                return LinkPageParser::parse(page.body, page.url, page.contentType, deadline);
            }).then(this, [this](const LinkPage& parsed) {
                // The time limit may have fired while the parser ran; the answer has then already
                // been given.
                if (m_finished) {
                    return;
                }
                m_result.title = parsed.title;
                if (!parsed.image) {
                    finish();
                    return;
                }
                get(*parsed.image, LinkMetadataService::maxImageBytes, false, 0,
                    [this](std::optional<Response> image) {
                        if (!image) {
                            finish();
                            return;
                        }
                        // Once the picture has arrived, the time limit no longer applies; decoding
                        // and saving run to their end.
                        m_deadline.stop();
                        saveImage(image->body);
                    });
            });
        });
    }

private:
    // `url` is the address that finally answered, after any redirects, so relative image links
    // resolve against it.
    struct Response {
        QByteArray body;
        QUrl url;
        QByteArray contentType;
    };
    using Then = std::function<void(std::optional<Response>)>;

    // Fetches `url` after checking its scheme, host and every address it resolves to; follows redirects
    // the same way. A body over `cap` fails, or is cut there when `truncate` is set.
    void get(const QUrl& url, qint64 cap, bool truncate, int hops, Then then)
    {
        const QString scheme = url.scheme().toLower();
        const QString host = url.host().toLower();
        if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || host.isEmpty() ||
            AddressPolicy::isBlockedHost(host)) {
            qCInfo(lcNetwork) << "link preview refused: not a public http(s) host";
            then(std::nullopt);
            return;
        }
        // A host that is already an IP address skips the lookup; connectTo still checks it against
        // the policy.
        if (QHostAddress literal; literal.setAddress(host)) {
            connectTo(url, literal, cap, truncate, hops, std::move(then));
            return;
        }
        m_service.m_resolver(
            host, this, [this, url, cap, truncate, hops, then = std::move(then)](QList<QHostAddress> found) {
                // The lookup may answer after the fetch has finished; its result is then ignored.
                if (m_finished) {
                    return;
                }
                if (found.isEmpty()) {
                    then(std::nullopt);
                    return;
                }
                // A single disallowed address refuses the whole host, even when the others are
                // public.
                for (const QHostAddress& address : found) {
                    if (!m_service.m_policy.allows(address)) {
                        qCInfo(lcNetwork) << "link preview refused: the host resolves to a local address";
                        then(std::nullopt);
                        return;
                    }
                }
                // Only the first address is tried; there is no fallback to the others.
                connectTo(url, found.first(), cap, truncate, hops, then);
            });
    }

    // Talks to the address that was checked, never to a second lookup of the name.
    void connectTo(const QUrl& url, const QHostAddress& address, qint64 cap, bool truncate, int hops,
                   Then then)
    {
        // Repeated here because literal addresses come straight from get without passing through
        // the lookup loop.
        if (!m_service.m_policy.allows(address)) {
            qCInfo(lcNetwork) << "link preview refused: not a public address";
            then(std::nullopt);
            return;
        }
        // Connecting to the checked address keeps the network manager from resolving the name a
        // second time. User info and fragment are never sent.
        QUrl target = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
        target.setHost(address.toString());
        QNetworkRequest request(target);
        // The original authority, including any port, goes in Host so the server still sees the
        // name that was asked for.
        request.setRawHeader("Host",
                             url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toUtf8());
        if (url.scheme().toLower() == QLatin1String("https")) {
            // The certificate is verified against the host name, not against the IP address now in
            // the URL.
            request.setPeerVerifyName(url.host());
        }
        // Manual redirects send every Location back through get, so each hop is checked again and
        // counted.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        // Cookies are neither sent nor stored.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
        request.setRawHeader("Accept", truncate ? "text/html,application/xhtml+xml;q=0.9,*/*;q=0.5"
                                                : "image/avif,image/webp,image/png,image/*;q=0.8");

        // m_reply is kept so the timeout handler can abort whichever request is current.
        QNetworkReply* reply = m_service.m_network->get(request);
        // Received bytes wait in a small buffer, not in memory without end, while the main thread is busy.
        reply->setReadBufferSize(256 * 1024);
        m_reply = reply;
        auto body = std::make_shared<QByteArray>();
        auto cut = std::make_shared<bool>(false);
        // At most room+1 bytes are read, so crossing the cap shows by one byte without reading
        // further. Example: cap 2,097,152 and body 2,097,000 give room 152 and a read of up to 153
        // bytes; at 2,097,153 bytes the body is cut back to the cap and the reply aborted.
        connect(reply, &QNetworkReply::readyRead, this, [reply, body, cut, cap, truncate] {
            const qint64 room = cap - body->size();
            body->append(reply->read(std::max<qint64>(room, 0) + 1));
            if (body->size() > cap) {
                body->truncate(cap);
                *cut = true;
                // An image over the cap is dropped entirely; the cut flag then makes `then`
                // receive nothing.
                if (!truncate) {
                    body->clear();
                }
                qCInfo(lcNetwork) << "link preview: the answer passed" << cap << "bytes; connection closed";
                reply->abort();
            }
        });
        connect(reply, &QNetworkReply::finished, this,
                [this, reply, url, body, cut, cap, truncate, hops, then = std::move(then)] {
                    reply->deleteLater();
                    m_reply = nullptr;
                    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                    // A cut body is answered before the status or error is looked at, since the
                    // abort itself marks the reply as failed.
                    if (*cut) {
                        if (truncate) {
                            then(Response{*body, url, reply->rawHeader("Content-Type")});
                        } else {
                            then(std::nullopt);
                        }
                        return;
                    }
                    if (isRedirect(status) && reply->hasRawHeader("Location")) {
                        // hops counts redirects already followed. With maxRedirects 5, five are
                        // followed, and a sixth Location fails the fetch.
                        if (hops >= LinkMetadataService::maxRedirects) {
                            then(std::nullopt);
                            return;
                        }
                        // A relative Location is resolved against the URL just requested, not
                        // against the first one.
                        const QUrl next = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
                        get(next, cap, truncate, hops + 1, then);
                        return;
                    }
                    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
                        then(std::nullopt);
                        return;
                    }
                    // Bytes that arrived after the last readyRead are still in the reply's buffer;
                    // the same cap-plus-one read applies to them.
                    body->append(reply->read(std::max<qint64>(cap - body->size(), 0) + 1));
                    if (body->size() > cap) {
                        if (!truncate) {
                            then(std::nullopt);
                            return;
                        }
                        body->truncate(cap);
                    }
                    then(Response{*body, url, reply->rawHeader("Content-Type")});
                });
    }

    void saveImage(const QByteArray& bytes)
    {
        // The bytes are decoded on the service's one worker thread; the result returns to this
        // object's thread.
        QtConcurrent::run(&m_service.m_workers, [bytes] {
            return LinkMetadataService::previewJpeg(bytes);
        }).then(this, [this](const QByteArray& jpeg) {
            if (m_finished) {
                return;
            }
            // An empty JPEG means the picture was too large or could not be decoded; the card
            // keeps its title without an image.
            if (jpeg.isEmpty()) {
                finish();
                return;
            }
            m_service.m_media.saveImageData(
                jpeg, this, [this](const std::optional<MediaStorageService::ImageSave>& saved) {
                    if (m_finished) {
                        // Too late for the clip: the files are nobody's.
                        if (saved) {
                            m_service.m_media.deleteFile(saved->payloadFilename);
                            m_service.m_media.deleteFile(saved->thumbnailFilename);
                        }
                        return;
                    }
                    // The hero image is set only when a thumbnail was made.
                    if (saved && !saved->thumbnailFilename.isEmpty()) {
                        // Cards show the thumbnail only; the full-size copy would be referenced by nothing.
                        m_service.m_media.deleteFile(saved->payloadFilename);
                        m_result.heroImageFilename = saved->thumbnailFilename;
                    }
                    finish();
                });
        });
    }

public:
    // Answers with the domain alone.
    void skip(const QString& domain)
    {
        m_result.domain = domain;
        finish();
    }

private:
    // Safe to call repeatedly: only the first call answers and schedules deletion. The result
    // carries whatever was filled in before that point.
    void finish()
    {
        if (m_finished) {
            return;
        }
        m_finished = true;
        m_deadline.stop();
        // With no context, done always runs. With a context, done runs only while that object
        // still exists.
        if (!m_hasContext || m_context) {
            m_done(m_result);
        }
        deleteLater();
    }

    LinkMetadataService& m_service;
    QPointer<QObject> m_context;
    bool m_hasContext;
    std::function<void(LinkMetadata)> m_done;
    LinkMetadata m_result;
    QTimer m_deadline;
    // Read by the parser on the worker thread, where the QTimer cannot be used.
    QDeadlineTimer m_limit; // the same limit, for work off the main thread
    // A QPointer, so a reply that is deleted elsewhere leaves null rather than a dangling pointer.
    QPointer<QNetworkReply> m_reply;
    bool m_finished = false;
};

LinkMetadataService::LinkMetadataService(MediaStorageService& media, std::function<bool()> enabled,
                                         QObject* parent)
    : QObject(parent)
    , m_media(media)
    , m_enabled(std::move(enabled))
    , m_resolver(systemResolver())
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // The address checks mean something only when we connect to the address ourselves.
    m_network->setProxy(QNetworkProxy::NoProxy);
    // One page or picture at a time: a link preview is never worth more than one core.
    m_workers.setMaxThreadCount(1);
}

LinkMetadataService::~LinkMetadataService() = default;

HostResolver LinkMetadataService::systemResolver()
{
    // A failed lookup is reported as an empty list, which get treats as a refusal.
    return [](const QString& host, QObject* context, std::function<void(QList<QHostAddress>)> done) {
        QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo& info) {
            done(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>{});
        });
    };
}

void LinkMetadataService::fetchMetadata(const QUrl& url, QObject* context,
                                        std::function<void(LinkMetadata)> done)
{
    // A URL with no host is shown by its full text as the domain.
    const QString domain = url.host().isEmpty() ? url.toString() : url.host();
    auto* fetch = new LinkFetch(*this, context, std::move(done));
    // An unset `enabled` function counts as disabled.
    if (!m_enabled || !m_enabled()) {
        // Answered on the next turn, like every other outcome.
        QTimer::singleShot(0, fetch, [fetch, domain] { fetch->skip(domain); });
        return;
    }
    // A LinkFetch is created even when disabled, so both paths answer through finish.
    fetch->start(url, domain);
}

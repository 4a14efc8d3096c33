#include "LinkMetadataService.h"

#include "BuildInfo.h"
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
#include <QStringDecoder>
#include <QTimer>
#include <QtConcurrent>

#include <gumbo.h>

#include <vector>

namespace {

struct Subnet {
    QHostAddress network;
    int prefix;
};

const QList<Subnet>& refusedSubnets()
{
    static const QList<Subnet> subnets = [] {
        QList<Subnet> list;
        for (const char* text : {
                 "0.0.0.0/8",      // "this" network
                 "10.0.0.0/8",     // private
                 "100.64.0.0/10",  // shared address space (carrier-grade NAT)
                 "127.0.0.0/8",    // loopback
                 "169.254.0.0/16", // link-local
                 "172.16.0.0/12",  // private
                 "192.168.0.0/16", // private
                 "224.0.0.0/4",    // multicast
                 "240.0.0.0/4",    // reserved, broadcast
                 "::/128",         // unspecified
                 "::1/128",        // loopback
                 "::ffff:0:0/96",  // IPv4-mapped
                 "64:ff9b:1::/48", // NAT64 for local use
                 "fc00::/7",       // unique local
                 "fe80::/10",      // link-local
                 "fec0::/10",      // site-local (deprecated)
                 "ff00::/8",       // multicast
             }) {
            const auto [network, prefix] = QHostAddress::parseSubnet(QString::fromLatin1(text));
            list.append({network, prefix});
        }
        return list;
    }();
    return subnets;
}

// The IPv4 address that an IPv6 address carries inside it, for the forms that reach it through a translator
// or a tunnel: IPv4-compatible (::a.b.c.d), IPv4-translated (::ffff:0:a.b.c.d), NAT64 (64:ff9b::a.b.c.d),
// 6to4 (2002:aabb:ccdd::) and Teredo (the client's address, inverted, in the last 32 bits).
std::optional<QHostAddress> embeddedIPv4(const QHostAddress& address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol) {
        return std::nullopt;
    }
    const Q_IPV6ADDR b = address.toIPv6Address();
    const auto at = [&](int i) {
        return quint32(b[i]) << 24 | quint32(b[i + 1]) << 16 | quint32(b[i + 2]) << 8 | quint32(b[i + 3]);
    };
    const auto zeros = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (b[i] != 0) {
                return false;
            }
        }
        return true;
    };
    if (zeros(0, 12)) {
        return QHostAddress(at(12));
    }
    if (zeros(0, 8) && b[8] == 0xff && b[9] == 0xff && b[10] == 0 && b[11] == 0) {
        return QHostAddress(at(12));
    }
    if (b[0] == 0 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b && zeros(4, 12)) {
        return QHostAddress(at(12));
    }
    if (b[0] == 0x20 && b[1] == 0x02) {
        return QHostAddress(at(2));
    }
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0 && b[3] == 0) {
        return QHostAddress(~at(12));
    }
    return std::nullopt;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString userAgent()
{
    return QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) varnok/%1")
        .arg(QString::fromLatin1(BuildInfo::version));
}

bool isTagNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == ':' || c == '_';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Where `needle` (lower case) next starts in `text` from `from` on, in any case; -1 when nowhere.
qsizetype indexOfNoCase(QByteArrayView text, QByteArrayView needle, qsizetype from)
{
    for (qsizetype at = text.indexOf('<', from); at >= 0 && at + needle.size() <= text.size();
         at = text.indexOf('<', at + 1)) {
        if (text.sliced(at, needle.size()).compare(needle, Qt::CaseInsensitive) == 0) {
            return at;
        }
    }
    return -1;
}

// How many attributes the tag whose attributes start at `from` has; `end` is set past its `>`, or to -1
// when the tag does not end within `text`. Follows the HTML tokenizer's rules for names and quoted values,
// so a `>` inside a value does not end the tag.
int attributeCount(QByteArrayView text, qsizetype from, qsizetype& end)
{
    enum class State { between, name, afterName, beforeValue, quoted, unquoted };
    State state = State::between;
    char quote = 0;
    int count = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        const char c = text[i];
        switch (state) {
        case State::between:
        case State::afterName:
            if (c == '>') {
                end = i + 1;
                return count;
            }
            if (state == State::afterName && c == '=') {
                state = State::beforeValue;
            } else if (c == '/') {
                state = State::between;
            } else if (!isSpace(c)) {
                ++count;
                state = State::name;
            }
            break;
        case State::name:
            if (c == '>') {
                end = i + 1;
                return count;
            }
            if (c == '=') {
                state = State::beforeValue;
            } else if (c == '/') {
                state = State::between;
            } else if (isSpace(c)) {
                state = State::afterName;
            }
            break;
        case State::beforeValue:
            if (c == '>') {
                end = i + 1;
                return count;
            }
            if (c == '"' || c == '\'') {
                quote = c;
                state = State::quoted;
            } else if (!isSpace(c)) {
                state = State::unquoted;
            }
            break;
        case State::quoted:
            if (c == quote) {
                state = State::between;
            }
            break;
        case State::unquoted:
            if (c == '>') {
                end = i + 1;
                return count;
            }
            if (isSpace(c)) {
                state = State::between;
            }
            break;
        }
    }
    end = -1;
    return count;
}

// The part of a document that holds its title and preview tags, small enough for the HTML parser to read
// quickly whatever the page is made of. The parser slows down with the square of the element depth and
// of the number of attributes in one tag, so the head is cut before the first tag that would go past a
// budget; a real head has a few hundred tags with a handful of attributes each. Nothing when `deadline`
// passes first.
std::optional<QByteArray> headOf(const QByteArray& html, const QDeadlineTimer& deadline)
{
    constexpr qsizetype maxBytes = 1024 * 1024;
    constexpr int maxStartTags = 4096;
    constexpr int maxAttributesPerTag = 256;
    constexpr int maxAttributes = 16384;
    const QByteArrayView text = QByteArrayView(html).first(std::min(html.size(), maxBytes));
    qsizetype end = text.size();
    int startTags = 0;
    int attributes = 0;
    qsizetype i = 0;
    while ((i = text.indexOf('<', i)) >= 0 && i + 1 < text.size()) {
        const char next = text[i + 1];
        if (next == '!' || next == '?') {
            // A comment runs to "-->", a doctype or processing instruction to the next '>'.
            const bool comment = text.sliced(i).startsWith("<!--");
            const qsizetype close = comment ? text.indexOf("-->", i + 4) : text.indexOf('>', i + 2);
            if (close < 0) {
                end = i;
                break;
            }
            i = close + (comment ? 3 : 1);
            continue;
        }
        const bool closing = next == '/';
        const qsizetype nameStart = i + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        if (nameStart >= text.size() || !((text[nameStart] >= 'a' && text[nameStart] <= 'z') ||
                                          (text[nameStart] >= 'A' && text[nameStart] <= 'Z'))) {
            ++i; // a '<' in text
            continue;
        }
        while (nameEnd < text.size() && isTagNameChar(text[nameEnd])) {
            ++nameEnd;
        }
        const QByteArray name = text.sliced(nameStart, nameEnd - nameStart).toByteArray().toLower();
        if (closing) {
            if (name == "head") {
                end = i;
                break;
            }
            i = nameEnd;
            continue;
        }
        if (name == "body" || ++startTags > maxStartTags) {
            end = i;
            break;
        }
        if (startTags % 64 == 0 && deadline.hasExpired()) {
            return std::nullopt;
        }
        qsizetype tagEnd = -1;
        const int count = attributeCount(text, nameEnd, tagEnd);
        attributes += count;
        if (tagEnd < 0 || count > maxAttributesPerTag || attributes > maxAttributes) {
            end = i;
            break;
        }
        i = tagEnd;
        // The text of these elements is not markup: a '<' in a script is not a tag.
        if (name == "plaintext") {
            break;
        }
        if (name == "script" || name == "style" || name == "title" || name == "textarea" || name == "xmp" ||
            name == "iframe" || name == "noembed" || name == "noframes") {
            const qsizetype close = indexOfNoCase(text, "</" + name, i);
            if (close < 0) {
                break;
            }
            i = close;
        }
    }
    return html.first(end);
}

QString decodeHtml(const QByteArray& html, const QByteArray& contentType)
{
    const qsizetype charsetAt = contentType.toLower().indexOf("charset=");
    if (charsetAt >= 0) {
        QByteArray charset = contentType.mid(charsetAt + 8).trimmed();
        charset = charset.left(charset.indexOf(';') < 0 ? charset.size() : charset.indexOf(';')).trimmed();
        charset.replace('"', QByteArray()).replace('\'', QByteArray());
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            return decoder.decode(html);
        }
    }
    QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
    if (!decoder.isValid()) {
        decoder = QStringDecoder(QStringDecoder::Utf8);
    }
    return decoder.decode(html);
}

QString attribute(const GumboElement& element, const char* name)
{
    const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
    return attribute ? QString::fromUtf8(attribute->value) : QString();
}

QString textOf(const GumboNode* node)
{
    QString text;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) {
            text += QString::fromUtf8(child->v.text.text);
        }
    }
    return text.simplified();
}

std::optional<QUrl> httpUrl(const QString& text, const QUrl& base)
{
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    const QUrl url = base.resolved(QUrl(text.trimmed()));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return std::nullopt;
    }
    return url;
}

} // namespace

QByteArray LinkMetadataService::previewJpeg(const QByteArray& bytes)
{
    // A small file can describe a huge picture (a 138 KB PNG of 5700×5700 decodes to 130 MB): the header
    // decides how it is decoded, or whether at all.
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return {};
    }
    // Only JPEG is decoded at a smaller size directly; other handlers that accept a scaled size decode the
    // whole picture first.
    // It decodes at no less than an eighth of each side.
    const bool decodesScaled = reader.format() == "jpeg";
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > (decodesScaled ? maxDecodedPixels * 64 : maxDecodedPixels)) {
        return {};
    }
    const QImage image = MediaStorageService::readScaled(reader, previewDecodeSide);
    return image.isNull() ? QByteArray() : MediaStorageService::encodeJpeg(image);
}

bool AddressPolicy::isPublic(const QHostAddress& address)
{
    if (address.isNull()) {
        return false;
    }
    for (const Subnet& subnet : refusedSubnets()) {
        if (address.isInSubnet(subnet.network, subnet.prefix)) {
            return false;
        }
    }
    // An IPv6 form of an IPv4 address is judged by that address.
    if (const auto inner = embeddedIPv4(address)) {
        return isPublic(*inner);
    }
    return true;
}

bool AddressPolicy::allows(const QHostAddress& address) const
{
    return m_admitted.contains(address) || isPublic(address);
}

// One fetch: the page, then its preview image, each through the same host and address checks, all within
// one time limit. Deletes itself when it has answered.
class LinkFetch : public QObject {
public:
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
                return LinkMetadataService::parsePage(page.body, page.url, page.contentType, deadline);
            }).then(this, [this](const LinkMetadataService::Page& parsed) {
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
                        m_deadline.stop();
                        saveImage(image->body);
                    });
            });
        });
    }

private:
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
            LinkMetadataService::isBlockedHost(host)) {
            qCInfo(lcNetwork) << "link preview refused: not a public http(s) host";
            then(std::nullopt);
            return;
        }
        if (QHostAddress literal; literal.setAddress(host)) {
            connectTo(url, literal, cap, truncate, hops, std::move(then));
            return;
        }
        m_service.m_resolver(
            host, this, [this, url, cap, truncate, hops, then = std::move(then)](QList<QHostAddress> found) {
                if (m_finished) {
                    return;
                }
                if (found.isEmpty()) {
                    then(std::nullopt);
                    return;
                }
                for (const QHostAddress& address : found) {
                    if (!m_service.m_policy.allows(address)) {
                        qCInfo(lcNetwork) << "link preview refused: the host resolves to a local address";
                        then(std::nullopt);
                        return;
                    }
                }
                connectTo(url, found.first(), cap, truncate, hops, then);
            });
    }

    // Talks to the address that was checked, never to a second lookup of the name.
    void connectTo(const QUrl& url, const QHostAddress& address, qint64 cap, bool truncate, int hops,
                   Then then)
    {
        if (!m_service.m_policy.allows(address)) {
            qCInfo(lcNetwork) << "link preview refused: not a public address";
            then(std::nullopt);
            return;
        }
        QUrl target = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
        target.setHost(address.toString());
        QNetworkRequest request(target);
        request.setRawHeader("Host",
                             url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toUtf8());
        if (url.scheme().toLower() == QLatin1String("https")) {
            request.setPeerVerifyName(url.host());
        }
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
        request.setRawHeader("Accept", truncate ? "text/html,application/xhtml+xml;q=0.9,*/*;q=0.5"
                                                : "image/avif,image/webp,image/png,image/*;q=0.8");

        QNetworkReply* reply = m_service.m_network->get(request);
        // Received bytes wait in a small buffer, not in memory without end, while the main thread is busy.
        reply->setReadBufferSize(256 * 1024);
        m_reply = reply;
        auto body = std::make_shared<QByteArray>();
        auto cut = std::make_shared<bool>(false);
        connect(reply, &QNetworkReply::readyRead, this, [reply, body, cut, cap, truncate] {
            const qint64 room = cap - body->size();
            body->append(reply->read(std::max<qint64>(room, 0) + 1));
            if (body->size() > cap) {
                body->truncate(cap);
                *cut = true;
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
                    if (*cut) {
                        if (truncate) {
                            then(Response{*body, url, reply->rawHeader("Content-Type")});
                        } else {
                            then(std::nullopt);
                        }
                        return;
                    }
                    if (isRedirect(status) && reply->hasRawHeader("Location")) {
                        if (hops >= LinkMetadataService::maxRedirects) {
                            then(std::nullopt);
                            return;
                        }
                        const QUrl next = url.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
                        get(next, cap, truncate, hops + 1, then);
                        return;
                    }
                    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
                        then(std::nullopt);
                        return;
                    }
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
        QtConcurrent::run(&m_service.m_workers, [bytes] {
            return LinkMetadataService::previewJpeg(bytes);
        }).then(this, [this](const QByteArray& jpeg) {
            if (m_finished) {
                return;
            }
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
    void finish()
    {
        if (m_finished) {
            return;
        }
        m_finished = true;
        m_deadline.stop();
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
    QDeadlineTimer m_limit; // the same limit, for work off the main thread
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
    return [](const QString& host, QObject* context, std::function<void(QList<QHostAddress>)> done) {
        QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo& info) {
            done(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>{});
        });
    };
}

bool LinkMetadataService::isBlockedHost(const QString& host)
{
    static const QStringList equal{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"),
                                   QStringLiteral("::1"), QStringLiteral("0.0.0.0")};
    static const QStringList suffixes{QStringLiteral(".localhost"), QStringLiteral(".local"),
                                      QStringLiteral(".internal")};
    static const QStringList prefixes{QStringLiteral("10."), QStringLiteral("192.168."),
                                      QStringLiteral("169.254.")};
    if (equal.contains(host)) {
        return true;
    }
    for (const QString& suffix : suffixes) {
        if (host.endsWith(suffix)) {
            return true;
        }
    }
    for (const QString& prefix : prefixes) {
        if (host.startsWith(prefix)) {
            return true;
        }
    }
    if (host.startsWith(QLatin1String("172."))) {
        const QStringList pieces = host.split(u'.', Qt::SkipEmptyParts);
        bool ok = false;
        const int second = pieces.size() >= 2 ? pieces[1].toInt(&ok) : 0;
        if (ok && second >= 16 && second <= 31) {
            return true;
        }
    }
    return false;
}

void LinkMetadataService::fetchMetadata(const QUrl& url, QObject* context,
                                        std::function<void(LinkMetadata)> done)
{
    const QString domain = url.host().isEmpty() ? url.toString() : url.host();
    auto* fetch = new LinkFetch(*this, context, std::move(done));
    if (!m_enabled || !m_enabled()) {
        // Answered on the next turn, like every other outcome.
        QTimer::singleShot(0, fetch, [fetch, domain] { fetch->skip(domain); });
        return;
    }
    fetch->start(url, domain);
}

LinkMetadataService::Page LinkMetadataService::parsePage(const QByteArray& html, const QUrl& pageUrl,
                                                         const QByteArray& contentType,
                                                         QDeadlineTimer deadline)
{
    const std::optional<QByteArray> head = headOf(html, deadline);
    if (!head || deadline.hasExpired()) {
        return {};
    }
    const QByteArray utf8 = decodeHtml(*head, contentType).toUtf8();
    GumboOutput* output =
        gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size()));
    std::optional<QString> documentTitle;
    std::optional<QString> ogTitle;
    std::optional<QUrl> ogImage;
    std::optional<QUrl> twitterImage;

    std::vector<const GumboNode*> pending{output->root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT) {
            continue;
        }
        const GumboElement& element = node->v.element;
        if (element.tag_namespace != GUMBO_NAMESPACE_HTML) {
            continue; // an SVG's <title> is not the page's
        }
        if (element.tag == GUMBO_TAG_TITLE && !documentTitle) {
            documentTitle = textOf(node);
        } else if (element.tag == GUMBO_TAG_META) {
            QString key = attribute(element, "property");
            if (key.isEmpty()) {
                key = attribute(element, "name");
            }
            key = key.trimmed().toLower();
            const QString content = attribute(element, "content");
            if (key == QLatin1String("og:title") && !ogTitle) {
                ogTitle = content.simplified();
            } else if ((key == QLatin1String("og:image") || key == QLatin1String("og:image:url") ||
                        key == QLatin1String("og:image:secure_url")) &&
                       !ogImage) {
                ogImage = httpUrl(content, pageUrl);
            } else if ((key == QLatin1String("twitter:image") || key == QLatin1String("twitter:image:src")) &&
                       !twitterImage) {
                twitterImage = httpUrl(content, pageUrl);
            }
        }
        // Children in reverse, so the document's first element is looked at first.
        const GumboVector& children = element.children;
        for (unsigned i = children.length; i > 0; --i) {
            pending.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);

    Page page;
    if (ogTitle && !ogTitle->isEmpty()) {
        page.title = ogTitle;
    } else if (documentTitle && !documentTitle->isEmpty()) {
        page.title = documentTitle;
    }
    page.image = ogImage ? ogImage : twitterImage;
    return page;
}

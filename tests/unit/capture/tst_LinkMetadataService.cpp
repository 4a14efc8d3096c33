/*
 * Tests LinkMetadataService, which fetches a link's page, reads a title and a preview picture, and
 * answers through a callback; LinkPageParser and the AddressPolicy that decides which hosts and
 * addresses may be contacted are tested with it. LinkFixture wires a TextPayloadBuilder to the
 * service, so copying a link adds a URL clip at once and updates it later through
 * DeckCacheManager::itemChanged. A fake resolver sends a made-up site name to a LocalHttpServer
 * whose handler each test sets, and the fixture's policy admits only the loopback address. The
 * remaining tests cover redirects, size and time caps, parser limits, blocked hosts and addresses,
 * and the budget for preview pictures.
 */
#include "FloodServer.h"
#include "LocalHttpServer.h"
#include "TestSupport.h"
#include "capture/LinkMetadataService.h"
#include "capture/LinkPageParser.h"
#include "capture/TextPayloadBuilder.h"
#include "deck/DeckCacheManager.h"
#include "storage/MemoryStoreContext.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QtConcurrent>
#include <QtTest>

namespace {
const QString siteName = QStringLiteral("news.example");

QByteArray png(int width, int height)
{
    return filledPng(width, height, Qt::darkCyan);
}

// Names the tests use, and what they resolve to; anything else resolves to nothing.
HostResolver fakeResolver(QHash<QString, QHostAddress> names)
{
    // The result is posted with a zero timer on context, so it arrives later from the event loop,
    // as a real lookup would, and is dropped if context is destroyed first.
    return [names](const QString& host, QObject* context, std::function<void(QList<QHostAddress>)> done) {
        const QList<QHostAddress> found =
            names.contains(host) ? QList<QHostAddress>{names.value(host)} : QList<QHostAddress>{};
        QTimer::singleShot(0, context, [done, found] { done(found); });
    };
}
} // namespace

// A link clip in a deck, and the service that fills it in from a page on a local server.
struct LinkFixture {
    // Members are built in declaration order with env first, so the deck, builder and service can
    // use env here. The settings lambda is called on every fetch, so a test may turn fetching off
    // after construction.
    LinkFixture()
        : deck(*env.media, env.settings(), env.statistics())
        , builder(deck, *env.media)
        , service(*env.media, [this] { return env.settings().fetchWebsiteMetadata(); })
    {
        deck.configure(&store);
        // The page's server is the only local address these tests let through.
        AddressPolicy policy;
        policy.admit(QHostAddress::LocalHost);
        service.setAddressPolicy(policy);
        service.setHostResolver(fakeResolver({{siteName, QHostAddress::LocalHost}}));
        // Copying a URL makes the builder call this, which passes the request to the service
        // together with the builder's context and completion.
        builder.setLinkMetadataFetcher([this](const QUrl& url, QObject* context, auto done) {
            service.fetchMetadata(url, context, std::move(done));
        });
    }

    QString link(const QString& path) const
    {
        return QStringLiteral("http://%1:%2%3").arg(siteName).arg(server.port()).arg(path);
    }

    DeckItemPtr copy(const QString& text)
    {
        builder.processTextPayload(text, QStringLiteral("firefox-esr"), QStringLiteral("Firefox"),
                                   QStringLiteral("#FF9500"));
        // The newest clip is at index 0; value returns a null pointer if nothing was added.
        return deck.items().value(0);
    }

    // The answer of one fetch, waited for.
    std::optional<LinkMetadata> fetch(const QUrl& url, int waitMs = 3000)
    {
        std::optional<LinkMetadata> answer;
        // If no answer comes within waitMs, a title no test expects is filled in, so the failing
        // comparison shows a readable value instead of an empty optional.
        service.fetchMetadata(url, &service, [&](LinkMetadata metadata) { answer = std::move(metadata); });
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, waitMs)) {
            answer = LinkMetadata{QStringLiteral("no answer in time"), {}, {}};
        }
        return answer;
    }

    QStringList mediaFiles() const { return QDir(env.media->mediaDirectory()).entryList(QDir::Files); }

    // env comes first, so it is built before everything that refers to it and destroyed after it.
    TestEnvironment env;
    MemoryStoreContext store;
    DeckCacheManager deck;
    TextPayloadBuilder builder;
    LinkMetadataService service;
    LocalHttpServer server;
};

class tst_LinkMetadataService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesFillInTheLinkClip_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("image");

        // og:title wins over the title element, and it is trimmed with its entities decoded; an
        // og:image path is resolved against the page.
        QTest::newRow("og title and image")
            << QByteArray("<!doctype html><html><head><title>Plain title</title>"
                          "<meta property=\"og:title\" content=\"  Open &amp; Graph  \">"
                          "<meta property=\"og:image\" content=\"/hero.png\"></head><body>x</body></html>")
            << QByteArray("text/html; charset=utf-8") << "Open & Graph" << true;
        // Whitespace runs inside a title collapse to single spaces, and a relative twitter:image
        // is also taken as the picture.
        QTest::newRow("document title, twitter image")
            << QByteArray("<html><head><title>\n  The   Title\n</title>"
                          "<meta name=\"twitter:image\" content=\"hero.png\"></head></html>")
            << QByteArray("text/html") << "The Title" << true;
        // With no title at all, the host name is the title.
        QTest::newRow("image without title: the host stands in")
            << QByteArray("<html><head><meta property=\"og:image\" content=\"/hero.png\"></head></html>")
            << QByteArray("text/html") << siteName << true;
        // A title inside svg is not the page title.
        QTest::newRow("title without image")
            << QByteArray("<html><head><title>Only words</title><svg><title>icon</title></svg></head></html>")
            << QByteArray("text/html") << "Only words" << false;
        // Latin-1 byte 0xE9 must read as é, whether the charset comes from a meta tag or, below,
        // from the Content-Type header.
        QTest::newRow("charset from the page")
            << QByteArray("<html><head><meta charset=\"iso-8859-1\"><title>Caf\xe9</title></head></html>")
            << QByteArray("text/html") << QStringLiteral("Café") << false;
        QTest::newRow("charset from the header")
            << QByteArray("<html><head><title>Caf\xe9</title></head></html>")
            << QByteArray("text/html; charset=ISO-8859-1") << QStringLiteral("Café") << false;
        // Only the head is searched, so a meta tag in the body gives no picture.
        QTest::newRow("tags after the head are not read")
            << QByteArray("<html><head><title>Head</title></head><body>"
                          "<meta property=\"og:image\" content=\"/hero.png\"></body></html>")
            << QByteArray("text/html") << "Head" << false;
    }

    void pagesFillInTheLinkClip()
    {
        QFETCH(QByteArray, html);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, title);
        QFETCH(bool, image);

        LinkFixture f;
        const QByteArray picture = png(800, 400);
        f.server.setHandler([&](const LocalHttpServer::Request& request) -> LocalHttpServer::Response {
            if (request.path == "/article") {
                // Serves the page and the picture it names; any other path gets 404.
                return {200, html, {{"Content-Type", contentType}}};
            }
            if (request.path == "/hero.png") {
                return {200, picture, {{"Content-Type", "image/png"}}};
            }
            return {404};
        });
        // The spy is set up before copying, so an early itemChanged is not missed.
        QSignalSpy changed(&f.deck, &DeckCacheManager::itemChanged);
        const DeckItemPtr clip = f.copy(f.link(QStringLiteral("/article")));
        QVERIFY(clip);
        QCOMPARE(clip->kind(), DeckItemKind::url);
        // Until the fetch finishes the clip shows its domain as its title.
        QCOMPARE(clip->urlTitle(), siteName);

        // The whole metadata update arrives as one itemChanged.
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(clip->urlTitle(), title);
        QCOMPARE(clip->urlDomain(), siteName);
        // The server was reached at the checked address, under the link's own name.
        QCOMPARE(f.server.requests.first().headers.value("host"),
                 QStringLiteral("%1:%2").arg(siteName).arg(f.server.port()).toUtf8());
        // Without a picture nothing may be written to the media folder.
        if (!image) {
            QVERIFY(!clip->urlHeroImageFilename());
            QVERIFY(f.mediaFiles().isEmpty());
            return;
        }
        QVERIFY(clip->urlHeroImageFilename());
        // Only the thumbnail is kept; the full-size copy would belong to nobody.
        QCOMPARE(f.mediaFiles(), QStringList{*clip->urlHeroImageFilename()});
        const QImage thumbnail(QDir(f.env.media->mediaDirectory()).filePath(*clip->urlHeroImageFilename()));
        // 800×400 scaled to 360 wide gives 360 × 400 / 800 = 180 high.
        QCOMPARE(thumbnail.size(), QSize(360, 180));
    }

    void noAnswerLeavesTheClipAsItWas()
    {
        LinkFixture f;
        f.server.setHandler(
            [](const LocalHttpServer::Request&) { return LocalHttpServer::Response{.hang = true}; });
        QSignalSpy changed(&f.deck, &DeckCacheManager::itemChanged);
        const DeckItemPtr clip = f.copy(f.link(QStringLiteral("/slow")));
        QElapsedTimer clock;
        clock.start();
        const auto answer = f.fetch(QUrl(f.link(QStringLiteral("/slow"))), 8000);
        // The answer must not come before about five seconds, the wait the service gives a silent
        // server; 4900 leaves room for timer rounding.
        QVERIFY2(clock.elapsed() >= 4900, qPrintable(QString::number(clock.elapsed())));
        // A timed-out fetch still answers, with the domain but no title or picture, and the clip
        // keeps what it had without any itemChanged.
        QVERIFY(!answer->title && !answer->heroImageFilename);
        QCOMPARE(answer->domain, siteName);
        QTest::qWait(200);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(clip->urlTitle(), siteName);
        QCOMPARE(clip->urlDomain(), siteName);
        QVERIFY(!clip->urlHeroImageFilename());
    }

    void settingOffMakesNoRequest()
    {
        LinkFixture f;
        // Turned off after the fixture is built, which works because the lambda reads the setting
        // on each fetch.
        f.env.settings().setFetchWebsiteMetadata(false);
        f.server.setHandler([](const LocalHttpServer::Request&) {
            return LocalHttpServer::Response{200, "<title>x</title>"};
        });
        // With fetching off the answer carries only the domain, and neither this fetch nor the
        // copy below reaches the server.
        const auto answer = f.fetch(QUrl(f.link(QStringLiteral("/article"))));
        QVERIFY(!answer->title && !answer->heroImageFilename);
        QCOMPARE(answer->domain, siteName);
        const DeckItemPtr clip = f.copy(f.link(QStringLiteral("/article")));
        QTest::qWait(300);
        QCOMPARE(f.server.requests.size(), 0);
        QCOMPARE(clip->urlTitle(), siteName);
    }

    void redirectsAndSizeLimits()
    {
        LinkFixture f;
        LocalHttpServer privateServer(
            [](const LocalHttpServer::Request&) {
                return LocalHttpServer::Response{200, "<title>Intranet</title>"};
            },
            QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY(privateServer.port() != 0);
        // One byte over the image cap.
        const QByteArray hugeImage = QByteArray(LinkMetadataService::maxImageBytes + 1, 'x');
        f.server.setHandler([&](const LocalHttpServer::Request& request) -> LocalHttpServer::Response {
            const QByteArray path = request.path;
            if (path.startsWith("/hop/")) {
                // /hop/N redirects to /hop/N-1 and /hop/0 to /article, so /hop/N needs N + 1
                // redirects to arrive.
                const int left = path.mid(5).toInt();
                const QByteArray next = left == 0 ? "/article" : "/hop/" + QByteArray::number(left - 1);
                return {302, {}, {{"Location", next}}};
            }
            if (path == "/to-intranet") {
                return {302, {}, {{"Location", privateServer.url(QStringLiteral("/")).toEncoded()}}};
            }
            if (path == "/to-ftp") {
                return {302, {}, {{"Location", "ftp://" + siteName.toUtf8() + "/file"}}};
            }
            if (path == "/article") {
                return {200, "<title>Arrived</title>"};
            }
            if (path == "/big-page") {
                return {200, "<title>Big</title>" + QByteArray(3 * 1024 * 1024, ' ')};
            }
            if (path == "/big-image-page") {
                return {200, "<title>Big image</title><meta property=\"og:image\" content=\"/huge.png\">"};
            }
            if (path == "/huge.png") {
                return {200, hugeImage};
            }
            return {404};
        });

        // /hop/4 takes 5 redirects and arrives while /hop/5 takes 6 and fails, so at most 5 are
        // followed. Redirects to an address that is not admitted, or to another scheme, also end
        // without a title, and the private server gets no request.
        QCOMPARE(f.fetch(QUrl(f.link(QStringLiteral("/hop/4"))))->title, QStringLiteral("Arrived"));
        QVERIFY(!f.fetch(QUrl(f.link(QStringLiteral("/hop/5"))))->title);
        QVERIFY(!f.fetch(QUrl(f.link(QStringLiteral("/to-intranet"))))->title);
        QCOMPARE(privateServer.requests.size(), 0);
        QVERIFY(!f.fetch(QUrl(f.link(QStringLiteral("/to-ftp"))))->title);
        // A long page is read as far as the limit; an oversized image is dropped.
        QCOMPARE(f.fetch(QUrl(f.link(QStringLiteral("/big-page"))))->title, QStringLiteral("Big"));
        // The longer wait leaves room for the picture download; the picture is over maxImageBytes,
        // so the title is kept but no file is written.
        const auto bigImage = f.fetch(QUrl(f.link(QStringLiteral("/big-image-page"))), 4000);
        QCOMPARE(bigImage->title, QStringLiteral("Big image"));
        QVERIFY(!bigImage->heroImageFilename);
        QVERIFY(f.mediaFiles().isEmpty());
    }

    // A page made to keep an HTML parser busy for minutes: one tag with 150,000 attributes. What comes
    // before it is read, the tag and what follows are not, and the parser stops at the time limit.
    void parserBombsAreCutShort()
    {
        QByteArray bomb = "<html><head><title>Plain</title><meta property=\"og:title\" content=\"Early\">"
                          "<meta property=\"og:image\" content=\"/early.png\"><meta";
        // An open meta tag filled with base-36 numbers as bare attribute names; 150000 of them
        // still stay under 1 MiB, so the size cap alone would not stop it.
        for (int i = 0; i < 150000; ++i) {
            bomb += ' ' + QByteArray::number(i, 36);
        }
        bomb += "><meta property=\"og:title\" content=\"Late\"></head><body></body></html>";
        QVERIFY(bomb.size() < 1024 * 1024);
        const QUrl pageUrl(QStringLiteral("https://news.example/a"));
        // Values found before the huge tag survive: og:title beats the title element, and og:image
        // resolves against the page URL.
        const LinkPage page = LinkPageParser::parse(bomb, pageUrl);
        QCOMPARE(page.title, QStringLiteral("Early"));
        QCOMPARE(page.image, QUrl(QStringLiteral("https://news.example/early.png")));
        // Markup inside a script or a value is not taken for tags.
        const LinkPage quoted = LinkPageParser::parse(
            "<head><script>if (a<b) x = '<body>';</script><meta name=\"x\" content=\"a>b<body>\">"
            "<meta property=\"og:title\" content=\"After\"></head>",
            pageUrl);
        QCOMPARE(quoted.title, QStringLiteral("After"));
        // A limit that has passed stops the parser before it starts.
        QVERIFY(!LinkPageParser::parse(bomb, pageUrl, {}, QDeadlineTimer(0)).title);

        // Two such links copied at once leave the pool that saves clips free.
        LinkFixture f;
        // Every request gets the bomb page.
        f.server.setHandler([&](const LocalHttpServer::Request&) {
            return LocalHttpServer::Response{200, bomb, {{"Content-Type", "text/html"}}};
        });
        QList<LinkMetadata> answers;
        for (int i = 0; i < 2; ++i) {
            f.service.fetchMetadata(QUrl(f.link(QStringLiteral("/bomb"))), &f.service,
                                    [&](LinkMetadata metadata) { answers.append(metadata); });
        }
        QTRY_VERIFY(f.server.requests.size() >= 2); // both pages are being read
        // A trivial task on the global thread pool must finish within a second while both pages
        // are still being parsed, so parsing does not hold every pool thread.
        const QFuture<int> save = QtConcurrent::run([] { return 1; });
        QTRY_VERIFY_WITH_TIMEOUT(save.isFinished(), 1000);
        // Each fetch must answer within the service's time limit plus a second, keeping the title
        // read before the bomb.
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, int(LinkMetadataService::timeout.count()) + 1000);
        QCOMPARE(answers[0].title, QStringLiteral("Early"));
        QCOMPARE(answers[1].title, QStringLiteral("Early"));
    }

    // A server that sends without end: the connection is closed once the cap or the time limit is
    // reached, not only the reading.
    void endlessAnswersAreHungUpOn_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("trickle");
        QTest::addColumn<bool>("asImage");
        QTest::addColumn<QString>("title");
        // FloodServer sends this head and then keeps sending. The rows cover a page past
        // maxPageBytes, a picture past maxImageBytes, a page trickled so slowly that the time
        // limit ends it with no title, and a huge Content-Length whose early title is still read.
        const QByteArray html = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<title>Flood</title>";
        const QByteArray image = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n\r\n";
        QTest::newRow("page past its cap") << html << false << false << "Flood";
        QTest::newRow("picture past its cap") << image << false << true << "With picture";
        QTest::newRow("page that never ends") << html << true << false << siteName;
        QTest::newRow("long content length")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9000000000\r\n\r\n<title>Long</title>") << false
            << false << "Long";
    }

    void endlessAnswersAreHungUpOn()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, trickle);
        QFETCH(bool, asImage);
        QFETCH(QString, title);

        LinkFixture f;
        FloodServer flood(head, trickle);
        QVERIFY(flood.port() != 0);
        const QString floodLink = QStringLiteral("http://%1:%2/x").arg(siteName).arg(flood.port());
        f.server.setHandler([&](const LocalHttpServer::Request&) {
            return LocalHttpServer::Response{
                200, "<title>With picture</title><meta property=\"og:image\" content=\"" +
                         floodLink.toUtf8() + "\">"};
        });
        // For the picture row, the page comes from the local server and only its og:image points
        // at the flood server; otherwise the flood server serves the link itself.
        const auto answer = f.fetch(QUrl(asImage ? f.link(QStringLiteral("/page")) : floodLink),
                                    int(LinkMetadataService::timeout.count()) + 2000);
        // value_or turns a missing title into the host name, so rows can expect siteName.
        QCOMPARE(answer->title.value_or(siteName), title);
        QVERIFY(!answer->heroImageFilename);
        // The service must hang up itself, which the flood server notices as a close by its peer.
        QTRY_VERIFY_WITH_TIMEOUT(flood.closedByPeer(), 2000);
        // What was sent beyond the cap is what the socket buffers held when the connection went.
        const qint64 cap = asImage ? LinkMetadataService::maxImageBytes : LinkMetadataService::maxPageBytes;
        QVERIFY2(flood.sent() < cap + 32 * 1024 * 1024, qPrintable(QString::number(flood.sent())));
        // Only one connection, so the service does not reconnect after hanging up.
        QCOMPARE(flood.connections(), 1);
    }

    void hostRules_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("blocked");
        for (const char* host : {"localhost", "127.0.0.1", "::1", "0.0.0.0", "printer.local", "dev.localhost",
                                 "metadata.internal", "10.0.0.8", "192.168.1.1", "169.254.169.254",
                                 "172.16.0.1", "172.31.255.255"}) {
            QTest::newRow(host) << QString::fromLatin1(host) << true;
        }
        // 172.15 and 172.32 lie just outside 172.16–172.31, and names that merely start with 172
        // or begin with "local" are allowed.
        for (const char* host :
             {"172.15.0.1", "172.32.0.1", "172.example.org", "example.org", "local.example"}) {
            QTest::newRow(host) << QString::fromLatin1(host) << false;
        }
    }

    void hostRules()
    {
        QFETCH(QString, host);
        QFETCH(bool, blocked);
        QCOMPARE(AddressPolicy::isBlockedHost(host), blocked);
    }

    // A small file that describes a huge picture is decoded scaled, or not at all: never at full size.
    void previewPicturesAreDecodedWithinBudget()
    {
        const auto encoded = [](const QImage& image, const char* format) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes;
        };
        // One colour makes the files small, but a full decode would need 5700 × 5700 × 4 ≈ 130 MB.
        QImage huge(5700, 5700, QImage::Format_RGB32);
        huge.fill(Qt::darkCyan);
        const QByteArray png = encoded(huge, "PNG");
        const QByteArray jpeg = encoded(huge, "JPEG");
        // Drops the decoded pixels so only the encoded copies remain.
        huge = QImage();
        QElapsedTimer timer;
        timer.start();
        // PNG cannot be decoded at reduced size, so it is refused with an empty result; JPEG is
        // decoded scaled to 720×720, all within the service's time limit.
        QVERIFY(LinkMetadataService::previewJpeg(png).isEmpty()); // cannot decode scaled: refused
        const QImage scaled = QImage::fromData(LinkMetadataService::previewJpeg(jpeg), "JPEG");
        QVERIFY(timer.elapsed() < LinkMetadataService::timeout.count());
        QCOMPARE(scaled.size(), QSize(720, 720));
        const QImage small = QImage::fromData(
            LinkMetadataService::previewJpeg(encoded(QImage(600, 300, QImage::Format_ARGB32), "PNG")),
            "JPEG");
        // A picture smaller than the preview keeps its size rather than being enlarged.
        QCOMPARE(small.size(), QSize(600, 300));

        // A two-colour picture wider than the preview: its finest lines shade to grey, not into noise.
        QImage lines(1601, 801, QImage::Format_Mono);
        // A checkerboard of single pixels: 1601×801 scales to 720×360 (801 × 720 / 1601 ≈ 360),
        // and averaging the pixels must leave each sample within 40 of mid grey 127.
        lines.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < lines.height(); ++y) {
            for (int x = 0; x < lines.width(); ++x) {
                lines.setPixel(x, y, (x + y) % 2);
            }
        }
        const QImage preview =
            QImage::fromData(LinkMetadataService::previewJpeg(encoded(lines, "PNG")), "JPEG");
        QCOMPARE(preview.size(), QSize(720, 360));
        for (const QPoint at : {QPoint(0, 0), QPoint(1, 0), QPoint(360, 180), QPoint(719, 359)}) {
            QVERIFY2(std::abs(qGray(preview.pixel(at)) - 127) <= 40,
                     qPrintable(QString::number(qGray(preview.pixel(at)))));
        }
    }

    void defaultAddressPolicy_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        for (const char* address :
             {"127.0.0.1", "127.8.9.10", "0.0.0.0", "0.1.2.3", "10.1.2.3", "100.64.0.1", "100.127.255.254",
              "169.254.169.254", "172.16.0.1", "172.31.0.1", "192.168.0.1", "224.0.0.1", "255.255.255.255",
              "::", "::1", "::ffff:127.0.0.1", "::ffff:8.8.8.8", "fc00::1", "fd12:3456::1", "fe80::1",
              "ff02::1",
              // IPv6 forms that carry a local IPv4 address inside them.
              "64:ff9b::7f00:1", "64:ff9b::a9fe:a9fe", "64:ff9b:1::808:808", "2002:7f00:1::1",
              "2002:c0a8:101::", "::127.0.0.1", "::10.0.0.1", "::ffff:0:127.0.0.1", "::ffff:0:192.168.1.1",
              "2001:0:4136:e378:8000:63bf:80ff:fffe"}) {
            QTest::newRow(address) << QString::fromLatin1(address) << false;
        }
        for (const char* address : {"8.8.8.8", "100.63.255.255", "100.128.0.1", "172.15.0.1", "172.32.0.1",
                                    "93.184.216.34", "2606:4700::1111", "64:ff9b::808:808", "2002:808:808::1",
                                    "2001:0:4136:e378:8000:63bf:f7f7:f7f7"}) {
            QTest::newRow(address) << QString::fromLatin1(address) << true;
        }
    }

    void defaultAddressPolicy()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        // A default-built policy is the one users get; only the fixture's policy admits loopback.
        QCOMPARE(AddressPolicy().allows(QHostAddress(address)), allowed);
    }

    // With the policy every user has, no spelling of a local address reaches a server listening there.
    void defaultPolicyKeepsLocalServersOut()
    {
        // This service keeps its default policy and resolver, and fetching is always on.
        TestEnvironment env;
        LinkMetadataService service(*env.media, [] { return true; });
        LocalHttpServer server([](const LocalHttpServer::Request&) {
            return LocalHttpServer::Response{200, "<title>Local</title>"};
        });
        const QString port = QString::number(server.port());
        // Each link names this machine in a different spelling (short, hexadecimal, decimal and
        // octal IPv4, IPv6 loopback and mapped, a trailing dot, capitals, https) or uses another
        // scheme; every one must answer without a title.
        const QStringList links{
            "http://127.1:" + port + "/",
            "http://0x7f000001:" + port + "/",
            "http://2130706433:" + port + "/",
            "http://0177.0.0.1:" + port + "/",
            "http://[::1]:" + port + "/",
            "http://[::ffff:127.0.0.1]:" + port + "/",
            "http://localhost.:" + port + "/",
            "http://LOCALHOST:" + port + "/",
            "https://127.0.0.1:" + port + "/",
            "ftp://example.org/",
            "file:///etc/passwd",
        };
        for (const QString& link : links) {
            std::optional<LinkMetadata> answer;
            service.fetchMetadata(QUrl(link), &service, [&](LinkMetadata metadata) { answer = metadata; });
            QTRY_VERIFY2(answer.has_value(), qPrintable(link));
            QVERIFY2(!answer->title, qPrintable(link));
        }
        // A public-looking name that points at this machine.
        service.setHostResolver(fakeResolver({{QStringLiteral("www.example.com"), QHostAddress::LocalHost}}));
        std::optional<LinkMetadata> answer;
        service.fetchMetadata(QUrl("http://www.example.com:" + port + "/"), &service,
                              [&](LinkMetadata metadata) { answer = metadata; });
        QTRY_VERIFY(answer.has_value());
        QVERIFY(!answer->title);
        QCOMPARE(answer->domain, QStringLiteral("www.example.com"));
        QCOMPARE(server.requests.size(), 0);
    }

    void deletedClipKeepsNoPreviewFile()
    {
        LinkFixture f;
        const QByteArray picture = png(100, 100);
        f.server.setHandler([&](const LocalHttpServer::Request& request) -> LocalHttpServer::Response {
            if (request.path == "/hero.png") {
                return {200, picture};
            }
            return {200, "<title>T</title><meta property=\"og:image\" content=\"/hero.png\">"};
        });
        const DeckItemPtr clip = f.copy(f.link(QStringLiteral("/article")));
        // The clip is deleted right after copying, while its fetch is still running.
        f.deck.deleteItem(clip);
        // Both the page and the picture are still requested, yet after a short wait no preview
        // file may remain, since no clip owns it.
        QTRY_COMPARE(f.server.requests.size(), 2);
        QTest::qWait(300);
        QVERIFY(f.mediaFiles().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_LinkMetadataService)
#include "tst_LinkMetadataService.moc"

#pragma once

#include "LinkAddressPolicy.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class MediaStorageService;
class QNetworkAccessManager;

// What a link's page says about itself.
struct LinkMetadata {
    std::optional<QString> title;
    std::optional<QString> domain;
    std::optional<QString> heroImageFilename; // thumbnail of the preview image, in the media folder
};

// Looks up the addresses of a host name; `done` gets an empty list when there are none. Runs `done` on the
// main thread while `context` lives.
using HostResolver =
    std::function<void(const QString& host, QObject* context, std::function<void(QList<QHostAddress>)> done)>;

// Fetches a link's page title and preview image for its card: the page through the address checks
// (LinkAddressPolicy.h), read by LinkPageParser, then its picture, made small here. Only public http(s)
// hosts are contacted; every failure shows as missing values.
class LinkMetadataService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds timeout{5000};
    static constexpr qint64 maxPageBytes = 2 * 1024 * 1024;
    static constexpr qint64 maxImageBytes = 10 * 1024 * 1024;
    static constexpr int maxRedirects = 5;
    // A preview picture is decoded no larger than this on either side (cards show it at most 360 wide)...
    static constexpr int previewDecodeSide = 720;
    // ...and a format that cannot decode scaled is decoded only up to this many pixels.
    static constexpr qint64 maxDecodedPixels = 4096 * 4096;
    // The preview picture as JPEG, decoded within the bounds above; empty when it cannot be had.
    static QByteArray previewJpeg(const QByteArray& bytes);

    // `enabled` is asked at every fetch.
    LinkMetadataService(MediaStorageService& media, std::function<bool()> enabled, QObject* parent = nullptr);
    ~LinkMetadataService() override;

    void setAddressPolicy(AddressPolicy policy) { m_policy = std::move(policy); }
    void setHostResolver(HostResolver resolver) { m_resolver = std::move(resolver); }
    static HostResolver systemResolver();

    // `done` runs once on the main thread while `context` lives.
    void fetchMetadata(const QUrl& url, QObject* context, std::function<void(LinkMetadata)> done);

private:
    friend class LinkFetch;

    MediaStorageService& m_media;
    std::function<bool()> m_enabled;
    AddressPolicy m_policy;
    HostResolver m_resolver;
    std::unique_ptr<QNetworkAccessManager> m_network;
    // Reads pages and decodes preview pictures; never the pool that saves clips.
    QThreadPool m_workers;
};

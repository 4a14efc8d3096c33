// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QUrl>

#include <optional>

// What a page's HTML says about itself.
struct LinkPage {
    std::optional<QString> title;
    std::optional<QUrl> image;
};

namespace LinkPageParser {
// The title (og:title, else the document's title) and preview image (og:image, else twitter:image,
// resolved against `pageUrl`) of an HTML document, read from its head only; nothing when `deadline`
// passes before the head was read.
LinkPage parse(const QByteArray& html, const QUrl& pageUrl, const QByteArray& contentType = {},
               QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
} // namespace LinkPageParser

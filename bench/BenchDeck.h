#pragma once

// A deck of clips in memory for the benchmarks, with the services a deck needs.
#include "core/NotificationCenter.h"
#include "deck/DeckCacheManager.h"
#include "fake/FakeServices.h"
#include "model/ContentHash.h"
#include "settings/AppSettings.h"
#include "settings/UserDefaults.h"
#include "statistics/AppStatisticsManager.h"
#include "storage/MediaStorageService.h"
#include "storage/MemoryStoreContext.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

// A clip of `text` as the capture would record it from an application called "Bench".
inline DeckItemPtr benchClip(const QString& text, DeckItemKind kind, const QDateTime& at)
{
    return std::make_shared<DeckItem>(
        DeckItem::Attributes{.id = QUuid::createUuid(),
                             .contentHash = ContentHash::sha256(text),
                             .kind = kind,
                             .previewText = text,
                             .rawText = text,
                             .payloadSizeBytes = text.size(),
                             .sourceAppBundleID = QStringLiteral("bench"),
                             .sourceAppName = QStringLiteral("Bench"),
                             .headerTintHex = QStringLiteral("#0A84FF"),
                             .metadataSubtitle = QStringLiteral("%1 chars").arg(text.size()),
                             .createdAt = at});
}

// `size` clips made by `clip(0)` … `clip(size - 1)`, stored oldest first, then loaded by the deck.
struct BenchDeck {
    BenchDeck(int size, const std::function<DeckItemPtr(int)>& clip)
        : media(folder.path())
        , defaults(folder.filePath(QStringLiteral("varnok.conf")))
        , settings(defaults, loginItems, trust)
        , statistics(defaults)
        , deck(media, settings, statistics)
    {
        for (int i = 0; i < size; ++i) {
            store.insert(clip(i));
        }
        deck.configure(&store);
    }
    QTemporaryDir folder;
    MediaStorageService media;
    UserDefaults defaults;
    FakeLoginItemService loginItems;
    FakeAccessibilityTrust trust;
    AppSettings settings;
    AppStatisticsManager statistics;
    MemoryStoreContext store;
    DeckCacheManager deck;
};

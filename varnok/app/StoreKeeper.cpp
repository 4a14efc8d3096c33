// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreKeeper.h"

#include "AlertPresenter.h"
#include "AppLogo.h"
#include "core/Logging.h"
#include "deck/DeckCacheManager.h"
#include "storage/HistoryReader.h"
#include "storage/MediaStorageService.h"
#include "storage/StoreContainer.h"

#include <QDir>
#include <QLocale>
#include <QTimer>

StoreKeeper::StoreKeeper(std::unique_ptr<StoreContainer> container, Parts parts, Actions actions,
                         QObject* parent)
    : QObject(parent)
    , m_container(std::move(container))
    , m_parts(parts)
    , m_actions(std::move(actions))
{
    connect(&m_parts.media, &MediaStorageService::waitingForSpaceChanged, this,
            &StoreKeeper::updateDiskFullNotice);
}

StoreKeeper::~StoreKeeper() = default;

void StoreKeeper::checkAhead()
{
    m_container->checkAhead(m_parts.history);
}

SqliteStore* StoreKeeper::store() const
{
    return m_container->store();
}

QString StoreKeeper::storeBusyAlertText(const QString& path)
{
    return QStringLiteral(
               "Another program is using the file that holds your clip history:\n%1\n\nvarnok opens "
               "it as soon as that program lets go of it; nothing in the file is changed meanwhile. "
               "Close the program that uses the file, or quit varnok and start it again later.")
        .arg(path);
}

QString StoreKeeper::storeMissingAlertText(const QString& path, const QDateTime& taken, qint64 clips)
{
    return QStringLiteral("The file that holds your clip history is not there:\n%1\n\nThe backup of %2 holds "
                          "%3. Restore it, or start with an empty history; the backup is kept either way.")
        .arg(path, QLocale().toString(taken.toLocalTime(), QLocale::LongFormat),
             clips == 1 ? QStringLiteral("1 clip")
                        : QStringLiteral("%1 clips").arg(QLocale().toString(clips)));
}

bool StoreKeeper::open()
{
    // A history file that is gone while its backup holds clips is not a first start: the user decides.
    if (const auto missing = m_container->missingStoreWithBackup()) {
        const int answer = m_actions.ask(Alert{
            .title = storeMissingAlertTitle,
            .informativeText =
                storeMissingAlertText(m_container->paths().store, missing->taken, missing->clips),
            .buttons = {QStringLiteral("Restore"), QStringLiteral("Start Empty")},
            .icon = AppLogo::appLogo(),
        });
        if (answer == 0) {
            m_container->restoreMissingStore(*missing);
        }
    }
    // A store that another program holds is waited for, never recovered from: the user is told and the
    // store opens as soon as it is free.
    while (m_container->setup() == StoreContainer::Outcome::Busy) {
        const int answer = m_actions.ask(Alert{
            .title = storeBusyAlertTitle,
            .informativeText = storeBusyAlertText(m_container->paths().store),
            .buttons = {QStringLiteral("Try Again"), QStringLiteral("Quit varnok")},
            .icon = AppLogo::appLogo(),
            .resolvedWhen = [this] { return m_container->setup(0) != StoreContainer::Outcome::Busy; },
        });
        if (m_container->outcome() != StoreContainer::Outcome::Busy) {
            break;
        }
        if (answer != 0) {
            return false;
        }
    }
    SqliteStore* store = m_container->store();
    if (!store) {
        return true;
    }
    DeckCacheManager& deck = m_parts.deck;
    HistoryReader& history = m_parts.history;
    // Within seconds of a deletion no file of ours holds the deleted text: the log is emptied into the
    // main file (whose deleted cells are zeroed) and the backup is taken again. Deletions in a row are
    // handled once. Listening starts before the deck is configured: a short history is pruned right there.
    m_scrub = new QTimer(this);
    m_scrub->setSingleShot(true);
    m_scrub->setInterval(scrubDelayMs);
    connect(&deck, &DeckCacheManager::itemsDeleted, m_scrub, qOverload<>(&QTimer::start));
    connect(m_scrub, &QTimer::timeout, this, [this] {
        if (m_container->store()->hasPendingChanges()) {
            m_scrub->start(); // a deletion still committing in the background
            return;
        }
        m_container->scrubAfterDeletion();
    });
    deck.configure(store, &history);
    history.whenComplete(this, [this] {
        qCDebug(lcApp).noquote() << "start-up: the whole history in the deck," << m_parts.deck.items().size()
                                 << "clips," << Logging::msSinceProcessStart()
                                 << "ms after the process started";
    });
    // The launch's backup, taken once the start-up pruning is done (after the whole history is read), so
    // that it holds no pruned clip.
    if (m_container->shouldRefreshBackup()) {
        history.whenComplete(this, [this] { m_container->refreshBackup(); });
    }
    connect(&deck, &DeckCacheManager::saveStateChanged, this, &StoreKeeper::updateDiskFullNotice);
    noticeRecovery();
    // Files that no clip names are left by a crash between a file's write and its clip's commit. Only a
    // store that opened as it was can tell which files are nobody's: after a recovery, a moved-aside copy
    // may still name files that the user wants back.
    const QStringList asideCopies = QDir(m_container->paths().dataFolder)
                                        .entryList({QStringLiteral("varnok.store.corrupted_*")}, QDir::Files);
    if (m_container->outcome() == StoreContainer::Outcome::Opened && asideCopies.isEmpty()) {
        if (const auto lastCommit = store->lastCommitTime()) {
            history.whenComplete(this, [this, lastCommit] {
                m_parts.deck.sweepUnreferencedMedia(*lastCommit, [paths = m_container->paths()] {
                    return StoreContainer::mediaNamedByBackups(paths);
                });
            });
        }
    }
    return true;
}

void StoreKeeper::saveAtQuit()
{
    if (!m_container->store()) {
        return;
    }
    // Space may have come back since the last retry.
    m_parts.media.retryWaitingNow();
    m_parts.deck.saveNow();
    const qsizetype unsaved = m_parts.deck.unsavedClipCount() + m_parts.media.waitingForSpace();
    if (unsaved > 0) {
        m_actions.tell(unsavedAtQuitNoticeTitle, unsavedAtQuitNoticeText(unsaved),
                       NoticeService::Delivery::now);
    }
    // Deleted clips leave no trace in the log or the backups, even right before a quit.
    if (m_scrub && m_scrub->isActive()) {
        m_scrub->stop();
        m_container->store()->waitForBackgroundWork();
        m_container->scrubAfterDeletion();
    }
}

void StoreKeeper::noticeRecovery()
{
    const QString aside = m_container->setAside().value(0);
    const auto tell = [this](const QString& title, const QString& body) {
        m_actions.tell(title, body, NoticeService::Delivery::later);
    };
    switch (m_container->outcome()) {
    case StoreContainer::Outcome::RestoredBackup:
        tell(restoredNoticeTitle, restoredNoticeText(m_container->restoredBackupTime(), aside));
        break;
    case StoreContainer::Outcome::CreatedEmpty:
        tell(newHistoryNoticeTitle, newHistoryNoticeText(aside));
        break;
    case StoreContainer::Outcome::InMemory:
        tell(notSavingNoticeTitle, notSavingNoticeText(m_container->paths().dataFolder));
        break;
    case StoreContainer::Outcome::Opened:
    case StoreContainer::Outcome::Failed:
    case StoreContainer::Outcome::Busy:
        break;
    }
}

void StoreKeeper::updateDiskFullNotice()
{
    const bool waiting = m_parts.deck.savingBlockedBySpace() || m_parts.media.waitingForSpace() > 0;
    if (waiting && !m_toldDiskFull) {
        m_toldDiskFull = true;
        m_actions.tell(diskFullNoticeTitle, diskFullNoticeText, NoticeService::Delivery::later);
    } else if (!waiting && m_parts.deck.unsavedClipCount() == 0) {
        // Everything is saved: a disk that fills up again is told again.
        m_toldDiskFull = false;
    }
}

QString StoreKeeper::restoredNoticeText(const QDateTime& backupTime, const QString& setAside)
{
    const QString when =
        backupTime.isValid()
            ? QStringLiteral(" of %1").arg(QLocale().toString(backupTime, QLocale::ShortFormat))
            : QString();
    return QStringLiteral("varnok could not read its clip history and restored your clips from the backup%1. "
                          "The damaged file was kept as %2.")
        .arg(when, setAside);
}

QString StoreKeeper::newHistoryNoticeText(const QString& setAside)
{
    return QStringLiteral("varnok could not read its clip history and found no backup to restore, so it "
                          "started a new, empty history. The damaged file was kept as %1.")
        .arg(setAside);
}

QString StoreKeeper::notSavingNoticeText(const QString& folder)
{
    return QStringLiteral("varnok cannot create its clip history file in %1. Clips copied now are kept only "
                          "until varnok quits.")
        .arg(folder);
}

QString StoreKeeper::unsavedAtQuitNoticeText(qsizetype count)
{
    return count == 1
               ? QStringLiteral("1 clip could not be saved because the disk is full, and was lost when "
                                "varnok quit.")
               : QStringLiteral("%1 clips could not be saved because the disk is full, and were lost "
                                "when varnok quit.")
                     .arg(count);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/NoticeService.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

struct Alert;
class DeckCacheManager;
class HistoryReader;
class MediaStorageService;
class QTimer;
class SqliteStore;
class StoreContainer;

// The clip history's file through a run: opens it at start-up (asking the user when it is missing or
// held by another program) and fills the deck from it, tells of a recovery, keeps deleted clips out of
// the log and the backups, takes the launch's backup and sweeps unreferenced media once the whole history
// is read, tells when the disk is full, and saves what it can at the quit.
class StoreKeeper : public QObject {
    Q_OBJECT
public:
    // How soon after the last deletion the store's log and backup are rid of the deleted clips.
    static constexpr int scrubDelayMs = 1500;
    static inline const QString storeBusyAlertTitle = QStringLiteral("Your Clip History Is in Use");
    static QString storeBusyAlertText(const QString& path);
    static inline const QString storeMissingAlertTitle = QStringLiteral("Your Clip History Is Missing");
    static QString storeMissingAlertText(const QString& path, const QDateTime& taken, qint64 clips);
    // The notices of a launch that could not open the clip history as it was.
    static inline const QString restoredNoticeTitle = QStringLiteral("Clip History Restored");
    static QString restoredNoticeText(const QDateTime& backupTime, const QString& setAside);
    static inline const QString newHistoryNoticeTitle = QStringLiteral("New Clip History Started");
    static QString newHistoryNoticeText(const QString& setAside);
    static inline const QString notSavingNoticeTitle = QStringLiteral("Clips Are Not Being Saved");
    static QString notSavingNoticeText(const QString& folder);
    // A full disk: once when clips begin to wait for space, and at a quit that leaves some unsaved.
    static inline const QString diskFullNoticeTitle = QStringLiteral("Clips Cannot Be Saved");
    static inline const QString diskFullNoticeText = QStringLiteral(
        "The disk that holds your clip history is full. varnok keeps new clips in memory and saves them as "
        "soon as there is space again.");
    static inline const QString unsavedAtQuitNoticeTitle = QStringLiteral("Clips Were Not Saved");
    static QString unsavedAtQuitNoticeText(qsizetype count);

    struct Parts {
        DeckCacheManager& deck;
        HistoryReader& history;
        MediaStorageService& media;
    };
    struct Actions {
        // Asks the user: the index of the chosen button.
        std::function<int(const Alert&)> ask;
        std::function<void(const QString& title, const QString& body, NoticeService::Delivery)> tell;
    };
    StoreKeeper(std::unique_ptr<StoreContainer> container, Parts parts, Actions actions,
                QObject* parent = nullptr);
    ~StoreKeeper() override;

    // Has the store file checked (and its history read) ahead of open(), while the start-up goes on.
    void checkAhead();
    // Opens the store and fills the deck from it. False when the store stayed locked by another program
    // and the user chose to quit.
    bool open();
    // The open store; none before open() or when not even one in memory could be made.
    SqliteStore* store() const;
    const StoreContainer& container() const { return *m_container; }
    // Saves what can still be saved, says what could not, and leaves no trace of deleted clips.
    void saveAtQuit();

private:
    void noticeRecovery();
    // Clips began or ended waiting for space on the disk.
    void updateDiskFullNotice();

    std::unique_ptr<StoreContainer> m_container;
    Parts m_parts;
    Actions m_actions;
    QTimer* m_scrub = nullptr;
    bool m_toldDiskFull = false;
};

#pragma once

#include "HistoryReader.h"
#include "SqliteStore.h"

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

// Opens the clip store at start-up: migrates the old location, checks the file, keeps a backup of the last
// good store, and recovers from a damaged one without losing the run's clips.
class StoreContainer {
public:
    enum class Outcome {
        Opened,         // the store file opened and passed the integrity check
        RestoredBackup, // the store was damaged; the backup took its place
        CreatedEmpty,   // the store was damaged and no usable backup existed; a new empty file took its place
        InMemory,       // no store file could be created; nothing survives the run
        Failed,         // not even a store in memory
        Busy,           // another program holds the store locked; nothing was touched, try again later
    };

    struct Paths {
        QString dataFolder;     // .../varnok
        QString store;          // .../varnok/varnok.store
        QString backupFolder;   // .../varnok/backups
        QString backup;         // .../varnok/backups/varnok.store.bak
        QString previousBackup; // .../varnok/backups/varnok.store.previous.bak, the backup before that one
        QString legacyStore;    // .../default.store
    };

    static Paths pathsFor(const QString& applicationSupport);

    // How long opening waits for another program to release the store before giving up with Busy.
    static constexpr int defaultBusyWaitMs = 5000;

    // What kind of failure, its error number and where it happened; never a path or a clip's text.
    using FailureHandler = std::function<void(const QString& kind, int code, const QString& context)>;

    // `onFailure` hears of a store that could not be opened.
    explicit StoreContainer(const QString& applicationSupport, FailureHandler onFailure = {});
    // Waits for a backup still being written.
    ~StoreContainer();

    // Opens the store. A store that is only locked by another program is waited for, up to `busyWaitMs`,
    // and never treated as damaged: Busy leaves every file as it was, and setup() may be called again.
    Outcome setup(int busyWaitMs = defaultBusyWaitMs);
    // Has `history` check the store file on its thread ahead of setup(), which then does not check it again
    // when it passed: the check of a long history takes a tenth of a second that start-up spends on other
    // work. What `history` reads ahead is kept only when setup() opens that file as it was checked.
    void checkAhead(HistoryReader& history);
    Outcome outcome() const { return m_outcome; }
    SqliteStore* store() const { return m_store.get(); }
    const Paths& paths() const { return m_paths; }

    // The files that this launch moved out of the way (a damaged store, an unusable copy of a backup), the
    // user's own file first.
    const QStringList& setAside() const { return m_setAside; }
    // When the backup that this launch restored was taken.
    QDateTime restoredBackupTime() const { return m_restoredBackupTime; }

    // Whether this launch should replace the backup: a store that was there before opened and passed its
    // check. The application does so once the start-up pruning is done.
    bool shouldRefreshBackup() const { return m_outcome == Outcome::Opened && m_openedExisting; }
    // Before setup(): the store file is missing while a backup generation holds clips (the history was
    // deleted or moved by something other than varnok). The newest such generation, when it was taken and
    // how many clips it holds; nothing in any other case.
    struct MissingStore {
        QString generation;
        QDateTime taken;
        qint64 clips = 0;
    };
    std::optional<MissingStore> missingStoreWithBackup() const;
    // Puts a copy of that generation where the store belongs, before setup(); false when it could not.
    bool restoreMissingStore(const MissingStore& missing);
    // Replaces the backup with a copy of the open store, away from the calling thread; one copy at a time.
    // The backup it replaces becomes the previous generation when it holds clips. A store that holds no clip
    // never replaces a backup that holds some: the future then gives false and every file stays.
    QFuture<bool> refreshBackup();
    // After clips were deleted: no file of ours may keep their text (the log, the backup and the previous
    // backup). The backup then follows the store even when it is left with no clip.
    void scrubAfterDeletion();
    void waitForBackup();
    // The media file names that any backup generation names (any thread); nothing when a backup cannot be
    // read, for then nobody can tell which files are unreferenced.
    static std::optional<QSet<QString>> mediaNamedByBackups(const Paths& paths);

private:
    void moveAside();
    bool restoreBackup(const QString& generation);
    // The backup generations that hold clips, newest first.
    QStringList generationsWithClips() const;
    // The sizes and times of the store's file and log, which any committed change moves.
    QString fileStamp() const;
    std::unique_ptr<SqliteStore> openStore(QString* error, bool* busy, int* code, int busyWaitMs,
                                           SqliteStore::Schema schema, bool* schemaMissing,
                                           SqliteStore::Integrity integrity);

    Paths m_paths;
    FailureHandler m_onFailure;
    std::unique_ptr<SqliteStore> m_store;
    Outcome m_outcome = Outcome::Failed;
    bool m_openedExisting = false;
    QStringList m_setAside;
    QDateTime m_restoredBackupTime;
    QThreadPool m_backupThread;
    HistoryReader* m_checkingAhead = nullptr;
    QString m_stampAhead;
};

#pragma once

#include "SqliteStore.h"

#include <QString>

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
    };

    struct Paths {
        QString dataFolder;   // .../varnok
        QString store;        // .../varnok/varnok.store
        QString backupFolder; // .../varnok/backups
        QString backup;       // .../varnok/backups/varnok.store.bak
        QString legacyStore;  // .../default.store
    };

    static Paths pathsFor(const QString& applicationSupport);

    explicit StoreContainer(const QString& applicationSupport);

    Outcome setup();
    Outcome outcome() const { return m_outcome; }
    SqliteStore* store() const { return m_store.get(); }
    const Paths& paths() const { return m_paths; }

private:
    void refreshBackup();
    void moveAside();
    bool restoreBackup();

    Paths m_paths;
    std::unique_ptr<SqliteStore> m_store;
    Outcome m_outcome = Outcome::Failed;
};

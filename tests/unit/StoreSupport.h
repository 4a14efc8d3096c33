#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <sqlite3.h>

// Runs the sqlite3 tool on a store, as another program on the desktop would; its standard output.
inline QByteArray runSqliteTool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), arguments);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0) {
        qWarning() << "sqlite3" << arguments << tool.readAllStandardError();
        return "failed";
    }
    return tool.readAllStandardOutput().trimmed();
}

// Another program (the sqlite3 tool) that holds the store's write lock for `seconds`, then lets go.
class ForeignStoreLock {
public:
    ForeignStoreLock(const QString& store, double seconds)
        : m_store(store)
    {
        m_tool.start(QStringLiteral("sqlite3"), {store});
        m_tool.write(
            QStringLiteral(
                ".timeout 10000\nBEGIN IMMEDIATE;\nUPDATE Metadata SET value = value;\n.system sleep %1\n"
                "COMMIT;\n")
                .arg(seconds)
                .toUtf8());
        m_tool.closeWriteChannel();
        // The constructor returns once the lock is really held.
        const QDeadlineTimer deadline(10000);
        while (!isHeld() && !deadline.hasExpired()) {
            QTest::qWait(10);
        }
    }
    ~ForeignStoreLock() { m_tool.waitForFinished(30000); }

    void waitForRelease() { m_tool.waitForFinished(30000); }

    // Whether a writer of our own would have to wait.
    bool isHeld() const
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(m_store).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const bool held = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY;
        if (!held) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        sqlite3_close_v2(db);
        return held;
    }

private:
    QString m_store;
    QProcess m_tool;
};

/*
 * Tests XdgLoginItemService, which writes, reads and removes an autostart desktop entry for a
 * given program path. The cases cover how Exec quotes a path with spaces and double quotes, an
 * entry marked Hidden counting as not registered, and a program inside a folder that holds
 * CMakeCache.txt. That last program is refused with a reason naming the folder.
 * removeEntryIntoBuildFolder deletes only an entry whose Exec points into that folder.
 */
#include "platform/xdg/XdgLoginItemService.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_XdgLoginItemService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registerAndUnregister()
    {
        QTemporaryDir home;
        // The path holds a space and double quotes, so Exec must wrap it in quotes and put a
        // backslash before each inner quote.
        XdgLoginItemService service(home.filePath(QStringLiteral("autostart")),
                                    QStringLiteral("/opt/my \"apps\"/varnok"));
        QCOMPARE(service.status(), LoginItemService::Status::NotRegistered);
        QVERIFY(service.registerItem());
        QCOMPARE(service.status(), LoginItemService::Status::Enabled);
        QFile file(service.entryPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray entry = file.readAll();
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nExec=\"/opt/my \\\"apps\\\"/varnok\"\n"));
        QVERIFY(entry.contains("\nX-GNOME-Autostart-enabled=true\n"));
        QVERIFY(service.unregisterItem());
        QCOMPARE(service.status(), LoginItemService::Status::NotRegistered);
    }

    void hiddenEntryIsNotRegistered()
    {
        QTemporaryDir home;
        XdgLoginItemService service(home.path(), QStringLiteral("/usr/bin/varnok"));
        QFile file(service.entryPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The entry exists but says Hidden=true, so it reads as not registered.
        file.write("[Desktop Entry]\nExec=varnok\nHidden=true\n");
        file.close();
        QCOMPARE(service.status(), LoginItemService::Status::NotRegistered);
    }

    // A program in a build folder never registers itself, says why, and takes back the entry that an
    // earlier run from there wrote; an entry of another varnok stays.
    void buildFolderIsNoLoginItem()
    {
        QTemporaryDir root;
        const QString build = root.filePath(QStringLiteral("build"));
        QDir().mkpath(build + QStringLiteral("/bin"));
        // An empty CMakeCache.txt is enough for the folder to count as a build folder.
        QFile cache(build + QStringLiteral("/CMakeCache.txt"));
        QVERIFY(cache.open(QIODevice::WriteOnly));
        cache.close();
        const QString autostart = root.filePath(QStringLiteral("autostart"));
        const QString program = build + QStringLiteral("/bin/varnok");

        XdgLoginItemService installed(autostart, QStringLiteral("/usr/bin/varnok"));
        QVERIFY(installed.unavailableReason().isEmpty());
        XdgLoginItemService fromBuild(autostart, program);
        QVERIFY(fromBuild.unavailableReason().contains(build));
        QVERIFY(!fromBuild.registerItem());
        QVERIFY(!QFile::exists(fromBuild.entryPath()));

        QVERIFY(installed.registerItem());
        // The shared entry now names /usr/bin/varnok, outside the build folder, so nothing is
        // removed and the installed item stays enabled.
        QVERIFY(!fromBuild.removeEntryIntoBuildFolder());
        QCOMPARE(installed.status(), LoginItemService::Status::Enabled);

        // What an earlier run from the build folder wrote.
        QFile entry(fromBuild.entryPath());
        QVERIFY(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
        entry.write("[Desktop Entry]\nType=Application\nExec=\"" + program.toUtf8() + "\"\n");
        entry.close();
        // This time Exec points into the build folder, so the entry is removed.
        QVERIFY(fromBuild.removeEntryIntoBuildFolder());
        QCOMPARE(fromBuild.status(), LoginItemService::Status::NotRegistered);
    }
};

QTEST_GUILESS_MAIN(tst_XdgLoginItemService)
#include "tst_XdgLoginItemService.moc"

#include "platform/xdg/XdgLoginItemService.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_XdgLoginItemService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registerAndUnregister()
    {
        QTemporaryDir home;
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
        file.write("[Desktop Entry]\nExec=varnok\nHidden=true\n");
        file.close();
        QCOMPARE(service.status(), LoginItemService::Status::NotRegistered);
    }
};

QTEST_GUILESS_MAIN(tst_XdgLoginItemService)
#include "tst_XdgLoginItemService.moc"

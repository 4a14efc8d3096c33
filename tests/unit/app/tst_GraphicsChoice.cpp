/*
 * Checks GraphicsChoice::preferSoftware, which takes a process environment and a list of device
 * paths and answers whether rendering should fall back to software. Each row turns KEY=VALUE
 * strings into an environment and compares the answer with the expected flag.
 */
#include "app/GraphicsChoice.h"

#include <QtTest>

class tst_GraphicsChoice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // No render device means software and a render node means hardware. A QT_QUICK_BACKEND the
    // user sets is respected even without a device. LIBGL_ALWAYS_SOFTWARE forces software only for
    // a true value, so 0 and false leave the GPU in use.
    void preferSoftware_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<bool>("software");
        const QStringList gpu{QStringLiteral("/dev/dri/renderD128")};
        QTest::newRow("no device") << QStringList{} << QStringList{} << true;
        QTest::newRow("a render node") << QStringList{} << gpu << false;
        QTest::newRow("the user's backend wins")
            << QStringList{"QT_QUICK_BACKEND=rhi"} << QStringList{} << false;
        QTest::newRow("software GL forced") << QStringList{"LIBGL_ALWAYS_SOFTWARE=1"} << gpu << true;
        QTest::newRow("software GL turned off") << QStringList{"LIBGL_ALWAYS_SOFTWARE=0"} << gpu << false;
        QTest::newRow("software GL false") << QStringList{"LIBGL_ALWAYS_SOFTWARE=false"} << gpu << false;
    }

    void preferSoftware()
    {
        QFETCH(QStringList, environment);
        QFETCH(QStringList, devices);
        QFETCH(bool, software);
        QProcessEnvironment env;
        for (const QString& entry : environment) {
            // section splits at the first '=' only, so the value keeps everything after it,
            // including any further '=' signs.
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        }
        QCOMPARE(GraphicsChoice::preferSoftware(env, devices), software);
    }
};

QTEST_GUILESS_MAIN(tst_GraphicsChoice)
#include "tst_GraphicsChoice.moc"

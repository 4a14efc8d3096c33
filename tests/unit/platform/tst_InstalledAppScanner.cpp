/*
 * Tests InstalledAppScanner against two freshly written application folders: which .desktop
 * entries it lists as sensitive apps, how it names and orders them, what the full installed list
 * holds, and how promptToAddApp records a chosen file among the ignored ids. ScannerFixture builds
 * both folders inside a TestEnvironment and wires the scanner to AppSettings through a getter and
 * setter pair, so scans read and additions write the same settings object the assertions inspect.
 * Small helpers write entry files, compose their text and pull ids out of results.
 */
#include "TestSupport.h"
#include "platform/xdg/InstalledAppScanner.h"

#include <QtTest>

namespace {
// Writes <id>.desktop, creating the folder first; a failing QVERIFY here records the failure but
// returns only from this helper, so the caller keeps running.
void writeDesktopFile(const QString& folder, const QString& id, const QString& body)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(id + QStringLiteral(".desktop")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(body.toUtf8());
}

QString entry(const QString& name, const QString& extra = {})
{
    // Every entry is an application with an Exec line and the same icon; Name is added only when
    // non-empty, and extra lines are appended after the defaults, so an extra Type line follows
    // Type=Application.
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nExec=true\nIcon=app-icon\n");
    if (!name.isEmpty()) {
        text += QStringLiteral("Name=%1\n").arg(name);
    }
    return text + extra;
}

QStringList ids(const QList<DetectedApp>& apps)
{
    // Keeps result order, so comparisons check ordering as well as membership.
    QStringList out;
    for (const DetectedApp& app : apps) {
        out << app.bundleID;
    }
    return out;
}
} // namespace

// A user's and a system's application folder, written fresh for each test.
struct ScannerFixture {
    // Both folders live under the environment's temporary folder and exist before any file is
    // written, even for a test that leaves one empty.
    ScannerFixture()
    {
        user = env.folder.filePath(QStringLiteral("home/applications"));
        system = env.folder.filePath(QStringLiteral("usr/applications"));
        QDir().mkpath(user);
        QDir().mkpath(system);
    }
    InstalledAppScanner scanner()
    {
        // The lambdas capture the settings by reference, so a scanner must not outlive the
        // fixture's env; folders go in user first, then system.
        AppSettings& settings = env.settings();
        return InstalledAppScanner(
            AppSettings::sensitiveAppBundleIDs,
            {[&settings] { return settings.ignoredAppBundleIDs(); },
             [&settings](const QSet<QString>& ids) { settings.setIgnoredAppBundleIDs(ids); }},
            {user, system});
    }

    // Owns the temporary folder and the settings the scanner reads and writes.
    TestEnvironment env;
    QString user;
    QString system;
};

class tst_InstalledAppScanner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scanListsKnownAndIgnoredAppsOnly()
    {
        ScannerFixture f;
        writeDesktopFile(f.system, QStringLiteral("org.keepassxc.KeePassXC"),
                         entry(QStringLiteral("KeePassXC")));
        writeDesktopFile(f.system, QStringLiteral("org.gnome.Terminal"), entry(QStringLiteral("Terminal")));
        writeDesktopFile(f.system, QStringLiteral("org.gnome.gedit"), entry(QStringLiteral("Text Editor")));
        writeDesktopFile(f.system, QStringLiteral("firefox-esr"), entry(QStringLiteral("Firefox ESR")));
        // Installed in both folders: listed once, from the user's folder.
        writeDesktopFile(f.system, QStringLiteral("org.kde.konsole"), entry(QStringLiteral("Konsole")));
        writeDesktopFile(f.user, QStringLiteral("org.kde.konsole"), entry(QStringLiteral("My Konsole")));
        // Hidden by the user: the system's copy is masked too.
        writeDesktopFile(f.system, QStringLiteral("1password"), entry(QStringLiteral("1Password")));
        writeDesktopFile(f.user, QStringLiteral("1password"),
                         entry(QStringLiteral("1Password"), "Hidden=true\n"));
        // Not an application, and a file in a subfolder: neither is an installed application here.
        writeDesktopFile(f.system, QStringLiteral("bitwarden"),
                         entry(QStringLiteral("Bitwarden"), "Type=Link\n"));
        writeDesktopFile(f.system + QStringLiteral("/sub"), QStringLiteral("org.gnome.World.Secrets"),
                         entry(QStringLiteral("Secrets")));

        // An id in the ignored set is listed alongside the known ones.
        f.env.settings().setIgnoredAppBundleIDs({QStringLiteral("firefox-esr")});
        const QList<DetectedApp> apps = f.scanner().scanSensitiveApps();
        // The four survivors are ordered by display name, and the entry present in both folders
        // carries its name from the user's copy.
        QCOMPARE(ids(apps),
                 (QStringList{QStringLiteral("firefox-esr"), QStringLiteral("org.keepassxc.KeePassXC"),
                              QStringLiteral("org.kde.konsole"), QStringLiteral("org.gnome.Terminal")}));
        QCOMPARE(apps[2].name, QStringLiteral("My Konsole"));
        QCOMPARE(apps[0].icon, QStringLiteral("app-icon"));
    }

    void displayNames()
    {
        ScannerFixture f;
        const QLocale before;
        // The German default makes Name[de] the chosen name, and restoring the previous default
        // before any comparison keeps a failure from leaking it into later tests.
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        writeDesktopFile(
            f.system, QStringLiteral("org.gnome.Terminal"),
            entry(QStringLiteral("Terminal"), "Name[de]=Konsole (de)\nName[fr]=Terminal (fr)\n"));
        // An entry with no Name is shown under its file id.
        writeDesktopFile(f.system, QStringLiteral("org.kde.konsole"), entry({}));
        writeDesktopFile(f.system, QStringLiteral("bitwarden"), entry(QStringLiteral("bitwarden")));
        writeDesktopFile(f.system, QStringLiteral("1password"), entry(QStringLiteral("Zulu")));
        writeDesktopFile(f.system, QStringLiteral("org.keepassxc.KeePassXC"), entry(QStringLiteral("Zulu")));
        const QList<DetectedApp> apps = f.scanner().scanSensitiveApps();
        QLocale::setDefault(before);

        QStringList names;
        for (const DetectedApp& app : apps) {
            names << app.name;
        }
        // Plain comparison: capitals first; equal names keep the listing order.
        QCOMPARE(names,
                 (QStringList{QStringLiteral("Konsole (de)"), QStringLiteral("Zulu"), QStringLiteral("Zulu"),
                              QStringLiteral("bitwarden"), QStringLiteral("org.kde.konsole")}));
        // Checking the id at index 1 pins which of the two equal names comes first.
        QCOMPARE(apps[1].bundleID, QStringLiteral("1password"));
    }

    // What "Add App" lists: every application the menus show, by name (the file name only where the entry
    // has none), each identity once from the user's folder first, sorted as people read.
    void installedAppsByName()
    {
        ScannerFixture f;
        writeDesktopFile(f.system, QStringLiteral("org.gnome.gedit"), entry(QStringLiteral("Text Editor")));
        writeDesktopFile(f.system, QStringLiteral("org.kde.konsole"), entry(QStringLiteral("Konsole")));
        writeDesktopFile(f.user, QStringLiteral("org.kde.konsole"), entry(QStringLiteral("My Konsole")));
        writeDesktopFile(f.system, QStringLiteral("alacritty"), entry(QStringLiteral("alacritty")));
        writeDesktopFile(f.system, QStringLiteral("nameless"), entry(QString()));
        writeDesktopFile(f.system, QStringLiteral("helper"),
                         entry(QStringLiteral("Helper"), "NoDisplay=true\n"));
        writeDesktopFile(f.system, QStringLiteral("gone"), entry(QStringLiteral("Gone"), "Hidden=true\n"));
        writeDesktopFile(f.system, QStringLiteral("link"),
                         QStringLiteral("[Desktop Entry]\nType=Link\nName=Link\n"));
        // Sorting here ignores case, unlike the sensitive-app scan: lowercase 'alacritty' and
        // 'nameless' sit among capitalized names.
        const QList<DetectedApp> apps = f.scanner().installedApps();
        QStringList names;
        for (const DetectedApp& app : apps) {
            names << app.name;
        }
        QCOMPARE(names, (QStringList{"alacritty", "My Konsole", "nameless", "Text Editor"}));
        // The entry present in both folders points into the user folder.
        QCOMPARE(apps[1].path, QDir(f.user).filePath(QStringLiteral("org.kde.konsole.desktop")));
        QCOMPARE(apps[3].bundleID, QStringLiteral("org.gnome.gedit"));
    }

    void promptAddsTheChosenApp()
    {
        ScannerFixture f;
        writeDesktopFile(f.system, QStringLiteral("org.gnome.gedit"), entry(QStringLiteral("Text Editor")));
        const QString gedit = QDir(f.system).filePath(QStringLiteral("org.gnome.gedit.desktop"));
        InstalledAppScanner scanner = f.scanner();
        AppSettings& settings = f.env.settings();
        // A snapshot of the ignored set lets the rejected choices below prove they changed
        // nothing.
        const QSet<QString> before = settings.ignoredAppBundleIDs();
        QVERIFY(!ids(scanner.scanSensitiveApps()).contains(QStringLiteral("org.gnome.gedit")));

        // Cancelled, or a file that describes no application: nothing changes.
        QVERIFY(!scanner.promptToAddApp([] { return std::nullopt; }));
        // An empty chooser callback is handled the same as a cancelled one.
        QVERIFY(!scanner.promptToAddApp({}));
        const QString notes = f.env.folder.filePath(QStringLiteral("notes.txt"));
        // Creates an empty file that is no .desktop entry.
        QFile(notes).open(QIODevice::WriteOnly);
        QVERIFY(!scanner.promptToAddApp([&] { return notes; }));
        QVERIFY(!scanner.promptToAddApp([&] { return f.system + QStringLiteral("/missing.desktop"); }));
        QCOMPARE(settings.ignoredAppBundleIDs(), before);

        const auto added = scanner.promptToAddApp([&] { return gedit; });
        QVERIFY(added);
        QCOMPARE(added->bundleID, QStringLiteral("org.gnome.gedit"));
        QCOMPARE(added->name, QStringLiteral("Text Editor"));
        QVERIFY(settings.ignoredAppBundleIDs().contains(QStringLiteral("org.gnome.gedit")));
        // A separate UserDefaults opened on the same path confirms the new id reached the stored
        // defaults, not only the in-memory settings.
        QVERIFY(UserDefaults(f.env.defaults->path())
                    .stringArrayForKey(SettingsKeys::ignoredAppBundleIDs)
                    .contains(QStringLiteral("org.gnome.gedit")));
        QVERIFY(ids(scanner.scanSensitiveApps()).contains(QStringLiteral("org.gnome.gedit")));

        // Choosing it again returns it and leaves the list as it is.
        QSignalSpy changed(&settings, &AppSettings::ignoredAppBundleIDsChanged);
        // The spy is attached before the repeat choice, so a count of zero means the ignored set
        // was not rewritten.
        QVERIFY(scanner.promptToAddApp([&] { return gedit; }));
        QCOMPARE(changed.count(), 0);
    }
};

// Runs the suite with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(tst_InstalledAppScanner)
#include "tst_InstalledAppScanner.moc"

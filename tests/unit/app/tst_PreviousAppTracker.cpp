/*
 * Checks that PreviousAppTracker keeps the application that was in front, driven by a
 * FakeWorkspace. It takes whoever is frontmost at construction, ignores a switch to the
 * application already in front, and follows a switch to another one even when that one has an
 * empty identifier.
 */
#include "app/PreviousAppTracker.h"
#include "fake/FakeWorkspace.h"

#include <QtTest>

class tst_PreviousAppTracker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void remembersOtherApplicationsOnly()
    {
        const RunningApplication editor{QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"),
                                        42, 7};
        const RunningApplication nameless{QString(), QStringLiteral("window"), 50, 11};
        FakeWorkspace workspace;
        workspace.switchTo(editor);
        PreviousAppTracker tracker(workspace);
        QCOMPARE(tracker.previousApp(), editor); // whoever was in front at start

        // Switching to the application already in front must not change the answer, whether the
        // change arrives through the event loop or through an explicit rememberFrontmost.
        workspace.switchTo(workspace.currentApplication());
        QTest::qWait(1);
        QCOMPARE(tracker.previousApp(), editor);
        tracker.rememberFrontmost();
        QCOMPARE(tracker.previousApp(), editor);

        workspace.switchTo(nameless);
        // QTRY_COMPARE spins the event loop until the update arrives or the default timeout
        // passes.
        QTRY_COMPARE(tracker.previousApp(), nameless);
    }
};

QTEST_GUILESS_MAIN(tst_PreviousAppTracker)
#include "tst_PreviousAppTracker.moc"

/*
 * Tests for NotificationCenter: observers register a handler under a notification name with a
 * context object, and post hands an optional QVariant to the handlers of that name. The tests
 * cover filtering by name, removal along with the context, adding observers during delivery, and
 * that the names are unique and share one prefix.
 */
#include "core/NotificationCenter.h"
#include "core/Notifications.h"

#include <QtTest>

class tst_NotificationCenter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deliversByNameWithObject()
    {
        NotificationCenter center;
        QObject context;
        QVariantList received;
        center.addObserver(Notifications::varnokQuickPaste, &context,
                           [&](const QVariant& o) { received.append(o); });
        // Only the two posts under varnokQuickPaste arrive, and a post with no object delivers an
        // invalid QVariant.
        center.post(Notifications::varnokQuickPaste, 4);
        center.post(Notifications::varnokNavigateLeft);
        center.post(Notifications::varnokQuickPaste);
        QCOMPARE(received, (QVariantList{4, QVariant()}));
    }

    void observerEndsWithItsContext()
    {
        NotificationCenter center;
        int calls = 0;
        {
            QObject context;
            // Destroying the context at the end of the block removes its observer, so the post
            // after the block calls nothing and calls stays 1.
            center.addObserver(Notifications::varnokTogglePin, &context, [&](const QVariant&) { ++calls; });
            center.post(Notifications::varnokTogglePin);
        }
        center.post(Notifications::varnokTogglePin);
        QCOMPARE(calls, 1);
    }

    void handlerMayAddObservers()
    {
        NotificationCenter center;
        QObject context;
        int inner = 0;
        // An observer added during delivery only hears later posts: the first post adds one, so
        // inner is 0; the second reaches it, making inner 1, and adds another that is not called
        // yet.
        center.addObserver(Notifications::varnokFocusSearch, &context, [&](const QVariant&) {
            center.addObserver(Notifications::varnokFocusSearch, &context, [&](const QVariant&) { ++inner; });
        });
        center.post(Notifications::varnokFocusSearch);
        QCOMPARE(inner, 0);
        center.post(Notifications::varnokFocusSearch);
        QCOMPARE(inner, 1);
    }

    void namesAreDistinct()
    {
        // Nine names, checked for duplicates through a set, and each must carry the varnok.
        // prefix.
        const QStringList names{Notifications::varnokFocusSearch,      Notifications::varnokNavigateLeft,
                                Notifications::varnokNavigateRight,    Notifications::varnokPasteFormatted,
                                Notifications::varnokPastePlain,       Notifications::varnokDeleteSelected,
                                Notifications::varnokTogglePin,        Notifications::varnokQuickPaste,
                                Notifications::varnokSwitchSettingsTab};
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        for (const QString& name : names) {
            QVERIFY(name.startsWith(QLatin1String("varnok.")));
        }
    }
};

QTEST_GUILESS_MAIN(tst_NotificationCenter)
#include "tst_NotificationCenter.moc"

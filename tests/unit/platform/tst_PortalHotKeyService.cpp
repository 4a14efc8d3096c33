/*
 * Tests PortalHotKeyService against a GlobalShortcuts portal object on a private bus. triggerFor
 * turns key and modifier pairs into trigger text. A bus with no portal service leaves the service
 * unavailable. With StandInPortal running on its own thread, registering a hot key goes through
 * CreateSession and then BindShortcuts, and each call is answered by a delayed Response signal on
 * its request path. Only an Activated signal that carries the service's own session path and
 * shortcut id emits hotKeyPressed, and unregistering stops any further presses.
 */
#include "PrivateBus.h"
#include "platform/xdg/PortalHotKeyService.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

// The portal's side of GlobalShortcuts, as a desktop's backend answers it: each call returns a request
// object, named after the caller's token, that answers with Response.
struct StandInShortcut {
    QString id;
    QVariantMap properties;
};
using StandInShortcuts = QList<StandInShortcut>;
Q_DECLARE_METATYPE(StandInShortcut)
Q_DECLARE_METATYPE(StandInShortcuts)

QDBusArgument& operator<<(QDBusArgument& argument, const StandInShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, StandInShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// ExportAllSlots turns the public slots CreateSession and BindShortcuts into the interface's
// methods. QDBusContext gives them the calling message, from which the session and request paths
// are built.
class StandInPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    explicit StandInPortal(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }
    // Published as the interface's read-only version property through ExportAllProperties.
    uint version() const { return 1; }

    // Path of the last session CreateSession made. BindShortcuts rejects any other path, and the
    // test sends Activated with this one.
    QString session;
    // The shortcuts exactly as the client last sent them, before trigger_description is added to
    // the answer.
    StandInShortcuts bound;
    // Every request path answer handed out, in call order; one session plus one bind gives two.
    QStringList requestPaths;

    // Emits Activated from the portal path, as the portal would on a key press: session path,
    // shortcut id, a timestamp of 1 and empty options.
    void activate(const QString& sessionPath, const QString& id)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(PortalHotKeyService::portalPath,
                                       PortalHotKeyService::shortcutsInterface, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(sessionPath)) << id << qulonglong(1) << QVariantMap();
        m_bus.send(signal);
    }

public Q_SLOTS:
    // Builds the session path from the caller's name (through sender) and the client's
    // session_handle_token, keeps it in session, and reports it as session_handle in the delayed
    // Response.
    QDBusObjectPath CreateSession(const QVariantMap& options)
    {
        session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                      .arg(sender(), options.value(QStringLiteral("session_handle_token")).toString());
        return answer(options, {{QStringLiteral("session_handle"), session}});
    }

    QDBusObjectPath BindShortcuts(const QDBusObjectPath& sessionPath, const StandInShortcuts& shortcuts,
                                  const QString&, const QVariantMap& options)
    {
        // A bind for any session this object did not create fails with InvalidArgs, and no
        // Response is scheduled.
        if (sessionPath.path() != session) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such session"));
            return {};
        }
        bound = shortcuts;
        StandInShortcuts answered;
        // Each shortcut is taken by value, so the answer can add trigger_description without
        // changing bound. It echoes preferred_trigger, as if the desktop had accepted the
        // preferred chord.
        for (StandInShortcut shortcut : shortcuts) {
            shortcut.properties.insert(QStringLiteral("trigger_description"),
                                       shortcut.properties.value(QStringLiteral("preferred_trigger")));
            answered.append(shortcut);
        }
        return answer(options, {{QStringLiteral("shortcuts"), QVariant::fromValue(answered)}});
    }

private:
    // Turns the caller's unique bus name into the path element the portal paths use: ':1.42' drops
    // the colon and becomes '1_42'.
    QString sender() const { return message().service().mid(1).replace(u'.', u'_'); }

    // Records and returns the request path made from the caller and its handle_token. It then
    // sends Response with the given results 10 ms later on this object's thread, so the method's
    // reply is sent before the Response.
    QDBusObjectPath answer(const QVariantMap& options, const QVariantMap& results)
    {
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender(), options.value(QStringLiteral("handle_token")).toString());
        requestPaths.append(path);
        QTimer::singleShot(10, this, [this, path, results] {
            QDBusMessage response = QDBusMessage::createSignal(path, PortalHotKeyService::requestInterface,
                                                               QStringLiteral("Response"));
            // Response code 0 is success; results carries either session_handle or shortcuts.
            response << uint(0) << results;
            m_bus.send(response);
        });
        return QDBusObjectPath(path);
    }

    // The portal's own connection, used for every signal this object sends.
    QDBusConnection m_bus;
};

class tst_PortalHotKeyService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Without these, the list of id and properties structures could not be read into
        // StandInShortcuts for BindShortcuts, nor sent back in the Response.
        qDBusRegisterMetaType<StandInShortcut>();
        qDBusRegisterMetaType<StandInShortcuts>();
        // Every test connects to this address, so an empty one stops the run here.
        QVERIFY(!m_bus.address().isEmpty());
    }

    // Each row pairs a Qt key and modifier set with the trigger triggerFor must give. Modifiers
    // come before the key in the order CTRL, SHIFT, LOGO, letters are lower case, and no key gives
    // an empty trigger.
    void triggers_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("trigger");
        QTest::newRow("the default") << int(Qt::Key_V) << int(Qt::MetaModifier | Qt::ShiftModifier)
                                     << "SHIFT+LOGO+v";
        QTest::newRow("the terminals' paste chord")
            << int(Qt::Key_V) << int(Qt::ControlModifier | Qt::ShiftModifier) << "CTRL+SHIFT+v";
        QTest::newRow("a function key") << int(Qt::Key_F1) << int(Qt::MetaModifier) << "LOGO+F1";
        QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::AltModifier) << "ALT+space";
        QTest::newRow("no key") << 0 << int(Qt::ControlModifier) << "";
    }

    void triggers()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, trigger);
        QCOMPARE(PortalHotKeyService::triggerFor(key, Qt::KeyboardModifiers(modifiers)), trigger);
    }

    // Where no portal offers global shortcuts, nothing is registered (the caller shows the command to bind).
    void withoutPortal()
    {
        // No object on this bus claims the portal service, so the service finds nothing to use.
        PortalHotKeyService service(QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("alone")));
        QVERIFY(!service.isAvailable());
        // Registering also fails instead of waiting on a portal that cannot answer.
        QVERIFY(!service.registerHotKey({1, 1}, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier));
    }

    // A session is made, the shortcut bound with its preferred trigger, and the portal's Activated for it
    // (and only for it, in our session) is a press.
    void bindsAndPasses()
    {
        // The portal answers from a thread of its own, as another process would while the client waits.
        QDBusConnection portalBus = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("portal"));
        // The portal object lives on its own thread, so its slots and delayed Responses run while
        // this thread blocks in QSignalSpy::wait.
        QThread portalThread;
        StandInPortal portal(portalBus);
        portal.moveToThread(&portalThread);
        portalThread.start();
        // Quits and joins the thread on every exit, a failed check included. It is declared after
        // portal, so it runs before portal is destroyed.
        const auto stop = qScopeGuard([&portalThread] {
            portalThread.quit();
            portalThread.wait();
        });
        // The object is exported and the well-known name claimed before the service is built and
        // asked isAvailable.
        QVERIFY(
            portalBus.registerObject(PortalHotKeyService::portalPath, &portal,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        QVERIFY(portalBus.registerService(PortalHotKeyService::portalService));

        PortalHotKeyService service(QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("client")));
        QVERIFY(service.isAvailable());
        QSignalSpy bound(&service, &PortalHotKeyService::shortcutsBound);
        QSignalSpy pressed(&service, &HotKeyService::hotKeyPressed);
        // shortcutIdFor turns this id into the shortcut id that the portal sees and reports back.
        const HotKeyID id{0x766e6f6b, 1};
        QVERIFY(service.registerHotKey(id, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier));
        // Waits through both delayed Responses; the bind's Response carries the triggers read
        // below.
        QVERIFY(bound.wait(5000));
        // The signal's first argument is a hash from shortcut id to trigger_description, which
        // StandInPortal copied from preferred_trigger.
        const auto triggers = bound.first().first().value<QHash<QString, QString>>();
        QCOMPARE(triggers.value(PortalHotKeyService::shortcutIdFor(id)), QStringLiteral("CTRL+SHIFT+v"));
        QCOMPARE(portal.bound.size(), 1);
        QCOMPARE(portal.bound.first().properties.value(QStringLiteral("preferred_trigger")).toString(),
                 QStringLiteral("CTRL+SHIFT+v"));
        // One request for CreateSession and one for BindShortcuts.
        QCOMPARE(portal.requestPaths.size(), 2);

        // The first activation carries a foreign shortcut id and the second a foreign session.
        // Only the third may press, and the count of 1 shows the other two were dropped.
        portal.activate(portal.session, QStringLiteral("someone-else"));
        portal.activate(QStringLiteral("/org/freedesktop/portal/desktop/session/other/x"),
                        PortalHotKeyService::shortcutIdFor(id));
        portal.activate(portal.session, PortalHotKeyService::shortcutIdFor(id));
        QVERIFY(pressed.wait(5000));
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.first().first().value<HotKeyID>(), id);

        // After unregistering, the same activation must no longer press; the 200 ms wait gives it
        // time to arrive if it would.
        service.unregisterHotKey(id);
        portal.activate(portal.session, PortalHotKeyService::shortcutIdFor(id));
        QTest::qWait(200);
        QCOMPARE(pressed.size(), 1);
        portalBus.unregisterService(PortalHotKeyService::portalService);
    }

private:
    // Each connection in these tests is made to this bus's address under a name of its own.
    PrivateBus m_bus;
};

QTEST_GUILESS_MAIN(tst_PortalHotKeyService)
#include "tst_PortalHotKeyService.moc"

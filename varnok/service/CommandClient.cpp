#include "CommandClient.h"

#include "ClipService.h"
#include "CommandLine.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

namespace {
constexpr int timeoutMs = 10000;
// A varnok that has only just started owns its name before its object is on the bus.
constexpr int startingTimeoutMs = 15000;

// Calls `method` of the running varnok and waits for the answer.
QDBusMessage call(QDBusConnection& bus, const QString& method, const QVariantList& arguments = {})
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            ClipService::serviceName, ClipService::objectPath, ClipService::interfaceName, method);
        message.setArguments(arguments);
        QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ErrorMessage ||
            reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
            waited.elapsed() > startingTimeoutMs) {
            return reply;
        }
        QThread::msleep(100);
    }
}

// Whether a varnok of this user runs: it holds the lock in its runtime folder, bus or no bus.
bool instanceHoldsItsLock()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        return false;
    }
    QLockFile lock(runtime + QStringLiteral("/varnok/varnok.lock"));
    lock.setStaleLockTime(0);
    return QFileInfo::exists(runtime + QStringLiteral("/varnok/varnok.lock")) && !lock.tryLock(0) &&
           lock.error() == QLockFile::LockFailedError;
}

// varnok runs, but the commands reach it over the session bus, and this command has none.
int noSessionBus()
{
    std::fprintf(stderr,
                 "varnok: varnok is running, but this command cannot reach it: there is no session bus "
                 "(DBUS_SESSION_BUS_ADDRESS is not set, or nothing answers there). Run the command in the "
                 "session varnok was started in, with its DBUS_SESSION_BUS_ADDRESS.\n");
    return 2;
}

int notRunning()
{
    std::fprintf(stderr, "varnok: varnok is not running. Start it with 'varnok' (or from the applications "
                         "menu) and try again.\n");
    return 2;
}

// How a failed call ends: bad arguments with what the service said, a vanished service as not running.
int failed(const QDBusError& error)
{
    if (error.name() == ClipService::noSuchClipError) {
        std::fprintf(stderr, "varnok: %s\n", qPrintable(error.message()));
        return 3;
    }
    if (error.type() == QDBusError::InvalidArgs) {
        std::fprintf(stderr, "varnok: %s\n", qPrintable(error.message()));
        return 1;
    }
    if (error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::NoReply ||
        error.type() == QDBusError::Disconnected) {
        return notRunning();
    }
    std::fprintf(stderr, "varnok: %s\n", qPrintable(error.message()));
    return 1;
}

QByteArray readStandardInput()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        return {};
    }
    return in.readAll();
}

// The lines of `list` for people: position, kind, pinned mark, the first line of the preview.
void printClips(const QJsonArray& clips)
{
    int position = 0;
    for (const QJsonValue& value : clips) {
        const QJsonObject clip = value.toObject();
        QString preview = clip.value(QStringLiteral("preview")).toString().simplified();
        if (preview.size() > 72) {
            preview = preview.left(71) + QChar(0x2026);
        }
        std::printf("%3d  %-5s %s %s\n", ++position,
                    qPrintable(clip.value(QStringLiteral("kind")).toString()),
                    clip.value(QStringLiteral("pinned")).toBool() ? "*" : " ", qPrintable(preview));
    }
}
} // namespace

int runCommand(const CommandLine& line)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if ((!bus.isConnected() || !bus.interface()) && instanceHoldsItsLock()) {
        return noSessionBus();
    }
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(ClipService::serviceName).value()) {
        return notRunning();
    }
    if (line.command == QLatin1String("list") || line.command == QLatin1String("search")) {
        const QDBusReply<QString> reply =
            line.command == QLatin1String("list")
                ? call(bus, QStringLiteral("List"), {line.count})
                : call(bus, QStringLiteral("Search"),
                       {line.operands.value(0), line.kind, line.pinnedOnly, line.count});
        if (!reply.isValid()) {
            return failed(reply.error());
        }
        if (line.json) {
            std::printf("%s\n", qPrintable(reply.value()));
        } else {
            printClips(QJsonDocument::fromJson(reply.value().toUtf8()).array());
        }
        return 0;
    }
    if (line.command == QLatin1String("clear")) {
        const QDBusReply<int> cleared = call(bus, QStringLiteral("Clear"));
        if (!cleared.isValid()) {
            return failed(cleared.error());
        }
        std::printf("%d clips deleted\n", cleared.value());
        return 0;
    }
    QDBusMessage reply;
    if (line.command == QLatin1String("add")) {
        const QString operand = line.operands.value(0);
        switch (line.addSource) {
        case CommandLine::AddSource::text:
            reply = call(bus, QStringLiteral("AddText"),
                         {operand == QLatin1String("-") ? QString::fromUtf8(readStandardInput()) : operand});
            break;
        case CommandLine::AddSource::file:
            // The running varnok has a working folder of its own: the path goes over absolute.
            reply = call(bus, QStringLiteral("AddFile"), {QFileInfo(operand).absoluteFilePath()});
            break;
        case CommandLine::AddSource::image:
            reply = operand == QLatin1String("-")
                        ? call(bus, QStringLiteral("AddImageData"), {readStandardInput()})
                        : call(bus, QStringLiteral("AddImage"), {QFileInfo(operand).absoluteFilePath()});
            break;
        }
    } else if (line.command == QLatin1String("settings")) {
        reply = call(bus, QStringLiteral("OpenSettings"), {line.operands.value(0)});
    } else {
        // The method of the same name, with the clip when the command names one.
        QString method = line.command;
        method[0] = method[0].toUpper();
        reply = line.operands.isEmpty() ? call(bus, method) : call(bus, method, {line.operands.first()});
    }
    if (reply.type() == QDBusMessage::ErrorMessage) {
        return failed(QDBusError(reply));
    }
    return 0;
}

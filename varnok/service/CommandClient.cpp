#include "CommandClient.h"

#include "ClipService.h"
#include "CommandLine.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {
constexpr int timeoutMs = 10000;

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

QString readStandardInput()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(in.readAll());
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
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(ClipService::serviceName).value()) {
        return notRunning();
    }
    QDBusInterface varnok(ClipService::serviceName, ClipService::objectPath, ClipService::interfaceName, bus);
    varnok.setTimeout(timeoutMs);

    if (line.command == QLatin1String("list")) {
        const QDBusReply<QString> reply = varnok.call(QStringLiteral("List"), line.count);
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
        const QDBusReply<int> cleared = varnok.call(QStringLiteral("Clear"));
        if (!cleared.isValid()) {
            return failed(cleared.error());
        }
        std::printf("%d clips deleted\n", cleared.value());
        return 0;
    }
    QDBusMessage reply;
    if (line.command == QLatin1String("add")) {
        const QString text =
            line.operands.value(0) == QLatin1String("-") ? readStandardInput() : line.operands.value(0);
        reply = varnok.call(QStringLiteral("AddText"), text);
    } else if (line.command == QLatin1String("settings")) {
        reply = varnok.call(QStringLiteral("OpenSettings"), line.operands.value(0));
    } else {
        // The method of the same name, with the clip when the command names one.
        QString method = line.command;
        method[0] = method[0].toUpper();
        reply = line.operands.isEmpty() ? varnok.call(method) : varnok.call(method, line.operands.first());
    }
    if (reply.type() == QDBusMessage::ErrorMessage) {
        return failed(QDBusError(reply));
    }
    return 0;
}

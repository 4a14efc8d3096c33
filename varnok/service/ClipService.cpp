#include "ClipService.h"

#include "capture/PasteboardMonitor.h"
#include "capture/TextPayloadBuilder.h"
#include "core/Clock.h"
#include "core/Logging.h"
#include "deck/DeckCacheManager.h"
#include "model/DeckItem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QJsonArray>
#include <QJsonDocument>

ClipService::ClipService(DeckCacheManager& deck, TextPayloadBuilder& text, Actions actions, QObject* parent)
    : QObject(parent)
    , m_deck(deck)
    , m_text(text)
    , m_actions(std::move(actions))
{
}

bool ClipService::registerOn(QDBusConnection bus)
{
    if (!bus.isConnected()) {
        qCInfo(lcApp) << "no session bus: varnok cannot be reached from the command line";
        return false;
    }
    if (!bus.registerObject(objectPath, interfaceName, this, QDBusConnection::ExportAllSlots)) {
        qCWarning(lcApp) << "could not put varnok's object on the session bus:" << bus.lastError().message();
        return false;
    }
    if (!bus.registerService(serviceName)) {
        qCWarning(lcApp) << "the bus name" << serviceName << "is held by another process";
        bus.unregisterObject(objectPath);
        return false;
    }
    return true;
}

QJsonObject ClipService::describe(const DeckItem& item, const QDateTime& now)
{
    QJsonObject clip{
        {QStringLiteral("id"), item.id().toString(QUuid::WithoutBraces)},
        {QStringLiteral("kind"), DeckItemKinds::rawValue(item.kind())},
        {QStringLiteral("preview"), item.previewText().left(200)},
        {QStringLiteral("source"), item.sourceAppName()},
        {QStringLiteral("sourceID"), item.sourceAppBundleID()},
        {QStringLiteral("ageSeconds"), qMax<qint64>(0, item.createdAt().secsTo(now))},
        {QStringLiteral("pinned"), item.isPinned()},
    };
    QJsonArray boards;
    if (item.pinboardID()) {
        boards.append(item.pinboardID()->toString(QUuid::WithoutBraces));
    }
    clip.insert(QStringLiteral("boards"), boards);
    return clip;
}

void ClipService::Show()
{
    if (m_actions.show) {
        m_actions.show();
    }
}

void ClipService::Hide()
{
    if (m_actions.hide) {
        m_actions.hide();
    }
}

void ClipService::Toggle()
{
    if (m_actions.toggle) {
        m_actions.toggle();
    }
}

void ClipService::AddText(const QString& text)
{
    if (text.isEmpty()) {
        if (calledFromDBus()) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("The text to add is empty."));
        }
        return;
    }
    m_text.processTextPayload(text, sourceID, QStringLiteral("Command Line"),
                              PasteboardMonitor::headerTint(sourceID));
}

QString ClipService::List(int count)
{
    if (count < 1 || count > maxListCount) {
        if (calledFromDBus()) {
            sendErrorReply(QDBusError::InvalidArgs,
                           QStringLiteral("The count must be between 1 and %1.").arg(maxListCount));
        }
        return {};
    }
    const QDateTime now = Clock::shared().now();
    QJsonArray clips;
    for (const DeckItemPtr& item : m_deck.items()) {
        if (clips.size() >= count) {
            break;
        }
        clips.append(describe(*item, now));
    }
    return QString::fromUtf8(QJsonDocument(clips).toJson(QJsonDocument::Compact));
}

void ClipService::Quit()
{
    if (m_actions.quit) {
        m_actions.quit();
    }
}

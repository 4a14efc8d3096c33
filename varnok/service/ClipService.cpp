#include "ClipService.h"

#include "capture/PasteboardMonitor.h"
#include "capture/TextPayloadBuilder.h"
#include "core/Clock.h"
#include "core/Logging.h"
#include "deck/DeckCacheManager.h"
#include "model/DeckItem.h"
#include "paste/AutoPaster.h"
#include "platform/Workspace.h"
#include "settingsui/SettingsWindowViewModel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QJsonArray>
#include <QJsonDocument>

ClipService::ClipService(Parts parts, Actions actions, QObject* parent)
    : QObject(parent)
    , m_parts(parts)
    , m_actions(std::move(actions))
{
    DeckCacheManager& deck = m_parts.deck;
    const auto idAt = [&deck](int row) {
        return row >= 0 && row < deck.items().size()
                   ? deck.items().at(row)->id().toString(QUuid::WithoutBraces)
                   : QString();
    };
    connect(&deck, &DeckCacheManager::itemInserted, this, [this, idAt](int row) {
        if (const QString id = idAt(row); !id.isEmpty()) {
            Q_EMIT ClipAdded(id);
        }
    });
    connect(&deck, &DeckCacheManager::itemMoved, this, [this, idAt](int, int to) {
        if (const QString id = idAt(to); !id.isEmpty()) {
            Q_EMIT ClipChanged(id);
        }
    });
    connect(&deck, &DeckCacheManager::itemChanged, this, [this](const DeckItemPtr& item) {
        Q_EMIT ClipChanged(item->id().toString(QUuid::WithoutBraces));
    });
}

bool ClipService::registerOn(QDBusConnection bus)
{
    if (!bus.isConnected()) {
        qCInfo(lcApp) << "no session bus: varnok cannot be reached from the command line";
        return false;
    }
    if (!bus.registerObject(objectPath, interfaceName, this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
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
    m_parts.text.processTextPayload(text, sourceID, QStringLiteral("Command Line"),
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
    for (const DeckItemPtr& item : m_parts.deck.items()) {
        if (clips.size() >= count) {
            break;
        }
        clips.append(describe(*item, now));
    }
    return QString::fromUtf8(QJsonDocument(clips).toJson(QJsonDocument::Compact));
}

void ClipService::OpenSettings(const QString& tab)
{
    QString title;
    if (!tab.isEmpty()) {
        const QString wanted = QString(tab).replace(u'-', u' ').simplified();
        const std::optional<QString> known = SettingsWindowViewModel::tabNamed(wanted);
        if (!known) {
            if (calledFromDBus()) {
                sendErrorReply(
                    QDBusError::InvalidArgs,
                    QStringLiteral("There is no tab \"%1\". The tabs are: %2.")
                        .arg(tab.left(80), SettingsWindowViewModel::tabTitles().join(QStringLiteral(", "))));
            }
            return;
        }
        title = *known;
    }
    if (m_actions.openSettings) {
        m_actions.openSettings(title);
    }
}

void ClipService::Quit()
{
    if (m_actions.quit) {
        m_actions.quit();
    }
}

DeckItemPtr ClipService::resolve(const QString& reference)
{
    const DeckItemList& items = m_parts.deck.items();
    bool isNumber = false;
    const qlonglong position = reference.toLongLong(&isNumber);
    if (isNumber) {
        if (position >= 1 && position <= items.size()) {
            return items.at(qsizetype(position - 1));
        }
    } else {
        const QUuid id(reference.trimmed());
        if (id.isNull()) {
            if (calledFromDBus()) {
                sendErrorReply(
                    QDBusError::InvalidArgs,
                    QStringLiteral("\"%1\" is neither a position (1 is the newest clip) nor a clip id.")
                        .arg(reference.left(80)));
            }
            return {};
        }
        for (const DeckItemPtr& item : items) {
            if (item->id() == id) {
                return item;
            }
        }
    }
    if (calledFromDBus()) {
        sendErrorReply(noSuchClipError, QStringLiteral("There is no clip %1.").arg(reference.left(80)));
    }
    return {};
}

void ClipService::Copy(const QString& clip)
{
    if (const DeckItemPtr item = resolve(clip)) {
        m_parts.paster.writeOwnContent(AutoPaster::contentFor(*item, false, m_parts.payloads));
    }
}

void ClipService::Paste(const QString& clip)
{
    if (const DeckItemPtr item = resolve(clip)) {
        m_parts.paster.pasteItem(*item, false, m_parts.workspace.frontmostApplication());
    }
}

void ClipService::setPinned(const QString& reference, bool pinned)
{
    if (const DeckItemPtr item = resolve(reference); item && item->isPinned() != pinned) {
        m_parts.deck.togglePin(item);
    }
}

void ClipService::Pin(const QString& clip)
{
    setPinned(clip, true);
}

void ClipService::Unpin(const QString& clip)
{
    setPinned(clip, false);
}

void ClipService::Delete(const QString& clip)
{
    if (const DeckItemPtr item = resolve(clip)) {
        m_parts.deck.deleteItem(item);
    }
}

int ClipService::Clear()
{
    DeckItemList unpinned;
    for (const DeckItemPtr& item : m_parts.deck.items()) {
        if (!item->isPinned()) {
            unpinned.append(item);
        }
    }
    if (!unpinned.isEmpty()) {
        m_parts.deck.deleteItems(unpinned);
    }
    return int(unpinned.size());
}

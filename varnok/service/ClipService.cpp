/*
 * Serves the session-bus interface. Each slot checks its arguments, refusing bad ones with
 * InvalidArgs, then hands the work to the deck, the payload builders, the paster or the
 * application's actions. A call that needs clips not yet read at start-up is put off by
 * waitForHistory, which delays the reply and queues a lambda that calls the same slot again.
 * answerWaitingCalls runs those lambdas once history is complete, and m_answering sends their
 * errors to the stored message. Pictures also answer late, after decoding off the main thread.
 * Deck signals become ClipAdded and ClipChanged carrying the clip's id.
 */
#include "ClipService.h"

#include "CommandLine.h"
#include "capture/ImagePayloadBuilder.h"
#include "capture/PasteboardMonitor.h"
#include "capture/TextPayloadBuilder.h"
#include "core/Clock.h"
#include "core/Logging.h"
#include "deck/DeckCacheManager.h"
#include "deck/DeckFilter.h"
#include "model/DeckItem.h"
#include "paste/AutoPaster.h"
#include "platform/Workspace.h"
#include "settingsui/SettingsWindowViewModel.h"
#include "storage/HistoryReader.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

namespace {
CaptureSource commandLineSource()
{
    return CaptureSource{ClipService::sourceID, QStringLiteral("Command Line"),
                         PasteboardMonitor::headerTint(ClipService::sourceID)};
}
} // namespace

ClipService::ClipService(Parts parts, Actions actions, QObject* parent)
    : QObject(parent)
    , m_parts(parts)
    , m_actions(std::move(actions))
{
    DeckCacheManager& deck = m_parts.deck;
    // Turns a row into the id without braces. A row out of range gives an empty string, and the
    // lambdas below then emit nothing.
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
    // A move reports the new row `to`; the clip at that row after the move is the one announced.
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
    // When the name is taken, the object is unregistered again, so the connection is left as it
    // was before the call.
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
    // An item carries at most one pinboard id, so `boards` has zero or one entry.
    if (item.pinboardID()) {
        boards.append(item.pinboardID()->toString(QUuid::WithoutBraces));
    }
    clip.insert(QStringLiteral("boards"), boards);
    return clip;
}

void ClipService::Show()
{
    run(m_actions.show);
}

void ClipService::Hide()
{
    run(m_actions.hide);
}

void ClipService::Toggle()
{
    run(m_actions.toggle);
}

void ClipService::run(const std::function<void()>& action)
{
    if (action) {
        action();
    }
}

// Returns false so that callers can write `valid || refuse(...)`, as countIsValid does.
bool ClipService::refuse(const QString& message)
{
    sendError(QDBusError::errorString(QDBusError::InvalidArgs), message);
    return false;
}

void ClipService::sendError(const QString& name, const QString& message)
{
    // While a put-off call is answered outside any bus dispatch, the error goes to the stored
    // message. Marking it answered keeps answerWaitingCalls from sending a second, normal reply. A
    // direct C++ call that is neither answering nor from the bus sends nothing.
    if (m_answering) {
        m_answering->bus.send(m_answering->message.createErrorReply(name, message));
        m_answering->answered = true;
    } else if (calledFromDBus()) {
        sendErrorReply(name, message);
    }
}

bool ClipService::waitForHistory(std::function<QVariant()> answer)
{
    // With the history complete, the call is answered at once. A direct, non-bus call blocks on
    // history.finish() instead of queuing, then answers at once too.
    if (m_parts.deck.isComplete()) {
        return false;
    }
    if (!calledFromDBus()) {
        m_parts.history.finish();
        return false;
    }
    setDelayedReply(true);
    m_waiting.append(WaitingCall{message(), connection(), std::move(answer)});
    // Only the first queued call registers the completion callback; later calls join the same
    // list, so one callback answers them all.
    if (m_waiting.size() == 1) {
        m_parts.history.whenComplete(this, [this] { answerWaitingCalls(); });
    }
    return true;
}

void ClipService::answerWaitingCalls()
{
    // The list is taken out before the loop, so a call queued while answering lands in a new list
    // rather than in the one being walked.
    for (WaitingCall& call : std::exchange(m_waiting, {})) {
        m_answering = &call;
        const QVariant result = call.answer();
        if (!call.answered) {
            // An invalid QVariant, as the void slots' lambdas return, gives an empty reply. A
            // valid one becomes the reply's argument, such as List's JSON or Clear's count.
            call.bus.send(result.isValid() ? call.message.createReply(result) : call.message.createReply());
        }
        m_answering = nullptr;
    }
}

void ClipService::AddText(const QString& text)
{
    if (text.isEmpty()) {
        refuse(QStringLiteral("The text to add is empty."));
        return;
    }
    // UTF-8 needs at most three bytes per UTF-16 unit. A text of 1000 units therefore encodes to
    // at most 3000 bytes, and only a text past a third of the limit is encoded to measure it.
    if (text.size() > TextPayloadBuilder::maxCapturedBytes / 3 &&
        text.toUtf8().size() > TextPayloadBuilder::maxCapturedBytes) {
        refuse(QStringLiteral("The text is larger than 50 MB, more than varnok keeps of a copy."));
        return;
    }
    const CaptureSource source = commandLineSource();
    m_parts.text.processTextPayload(text, source.bundleID, source.name, source.tintHex);
}

void ClipService::AddFile(const QString& path)
{
    if (!QDir::isAbsolutePath(path)) {
        refuse(QStringLiteral("The path of the file to add must be absolute: %1").arg(path.left(200)));
        return;
    }
    const QString clean = QDir::cleanPath(path);
    // Folders are accepted too, unlike AddImage, which requires isFile.
    if (!QFileInfo::exists(clean)) {
        refuse(QStringLiteral("There is no file or folder %1.").arg(clean.left(200)));
        return;
    }
    m_parts.images.addFile(QUrl::fromLocalFile(clean), commandLineSource());
}

void ClipService::AddImage(const QString& path)
{
    if (!QDir::isAbsolutePath(path)) {
        refuse(QStringLiteral("The path of the picture to add must be absolute: %1").arg(path.left(200)));
        return;
    }
    const QFileInfo info(QDir::cleanPath(path));
    if (!info.isFile()) {
        refuse(QStringLiteral("There is no picture file %1.").arg(info.filePath().left(200)));
        return;
    }
    if (info.size() > maxImageFileBytes) {
        refuse(QStringLiteral("%1 is larger than 64 MB, more than varnok reads of a picture.")
                   .arg(info.filePath().left(200)));
        return;
    }
    addPicture(
        [file = info.filePath()] {
            QFile in(file);
            // Reads at most maxImageFileBytes, so a file that grew after the size check is cut off
            // there.
            return in.open(QIODevice::ReadOnly) ? in.read(maxImageFileBytes) : QByteArray();
        },
        info.filePath().left(200));
}

void ClipService::AddImageData(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxImageFileBytes) {
        refuse(bytes.isEmpty() ? QStringLiteral("The picture to add is empty.")
                               : QStringLiteral("The picture is larger than 64 MB, more than varnok reads."));
        return;
    }
    addPicture([bytes] { return bytes; }, QStringLiteral("The picture"));
}

void ClipService::addPicture(std::function<QByteArray()> read, const QString& what)
{
    std::optional<QDBusMessage> call;
    // A direct call has no caller to answer. This unconnected connection is never used, since
    // every send below is guarded by `call`.
    QDBusConnection bus = calledFromDBus() ? connection() : QDBusConnection(QString());
    // The message and connection are captured now: the continuation runs later, outside this
    // dispatch, where message() would no longer name this call.
    if (calledFromDBus()) {
        setDelayedReply(true);
        call = message();
    }
    // Decoding a large picture takes a while: it happens away from the main thread, as for a copy.
    QtConcurrent::run([read = std::move(read)] { return ImagePayloadBuilder::prepare(read()); })
        .then(this, [this, call, bus,
                     what](const std::optional<ImagePayloadBuilder::Prepared>& prepared) mutable {
            // A picture that cannot be prepared gets InvalidArgs naming `what`, the path or "The
            // picture".
            if (!prepared) {
                if (call) {
                    bus.send(call->createErrorReply(
                        QDBusError::InvalidArgs,
                        QStringLiteral("%1 is not a picture varnok can read, or is larger than 25 MB once "
                                       "converted.")
                            .arg(what)));
                }
                return;
            }
            m_parts.images.addPrepared(*prepared, commandLineSource());
            if (call) {
                bus.send(call->createReply());
            }
        });
}

bool ClipService::countIsValid(int count)
{
    // A count in range passes without sending anything. Otherwise refuse sends the error and gives
    // false; 0 and maxListCount + 1 are both refused.
    return (count >= 1 && count <= maxListCount) ||
           refuse(QStringLiteral("The count must be between 1 and %1.").arg(maxListCount));
}

QString ClipService::toJson(const DeckItemList& items, int count)
{
    const QDateTime now = Clock::shared().now();
    QJsonArray clips;
    for (const DeckItemPtr& item : items) {
        // Stops at `count`. Fewer items give a shorter array.
        if (clips.size() >= count) {
            break;
        }
        clips.append(describe(*item, now));
    }
    return QString::fromUtf8(QJsonDocument(clips).toJson(QJsonDocument::Compact));
}

QString ClipService::List(int count)
{
    if (!countIsValid(count)) {
        return {};
    }
    // The newest clips are read first: only more than the deck holds yet has to wait.
    if (count > m_parts.deck.items().size() &&
        waitForHistory([this, count] { return QVariant(List(count)); })) {
        return {};
    }
    return toJson(m_parts.deck.items(), count);
}

QString ClipService::Search(const QString& text, const QString& kind, bool pinnedOnly, int count)
{
    if (!countIsValid(count)) {
        return {};
    }
    DeckFilter filter;
    filter.searchText = text;
    filter.showPinnedOnly = pinnedOnly;
    if (!kind.isEmpty()) {
        filter.selectedKind = CommandLine::kindNamed(kind);
        if (!filter.selectedKind) {
            refuse(QStringLiteral("There is no kind \"%1\". The kinds are: %2.")
                       .arg(kind.left(40), CommandLine::kindNames.join(QStringLiteral(", "))));
            return {};
        }
    }
    // A match may be among clips not yet read, so Search always waits for the full history. The
    // kind is checked first, so a bad kind is refused at once.
    if (waitForHistory([=, this] { return QVariant(Search(text, kind, pinnedOnly, count)); })) {
        return {};
    }
    return toJson(filter.apply(m_parts.deck.items(), Clock::shared().now(), QTimeZone::systemTimeZone()),
                  count);
}

void ClipService::OpenSettings(const QString& tab)
{
    QString title;
    if (!tab.isEmpty()) {
        // "General-Tab" becomes "General Tab": dashes turn into spaces and runs of whitespace
        // collapse. tabNamed decides whether the result matches.
        const QString wanted = QString(tab).replace(u'-', u' ').simplified();
        const std::optional<QString> known = SettingsWindowViewModel::tabNamed(wanted);
        if (!known) {
            // Replies directly rather than through refuse. A direct call with an unknown tab
            // simply returns.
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
    // An empty title leaves the settings window on the tab it had.
    if (m_actions.openSettings) {
        m_actions.openSettings(title);
    }
}

void ClipService::Quit()
{
    run(m_actions.quit);
}

DeckItemPtr ClipService::resolve(const QString& reference, const std::function<QVariant()>& again)
{
    const DeckItemList& items = m_parts.deck.items();
    bool isNumber = false;
    const qlonglong position = reference.toLongLong(&isNumber);
    // Positions count from 1 at the newest clip: "3" gives items.at(2). A number out of range
    // falls through to the wait, since it may name a clip not read yet.
    if (isNumber) {
        if (position >= 1 && position <= items.size()) {
            return items.at(qsizetype(position - 1));
        }
    } else {
        const QUuid id(reference.trimmed());
        // Text that is neither a number nor a UUID is refused at once, without waiting for the
        // history.
        if (id.isNull()) {
            sendError(QDBusError::errorString(QDBusError::InvalidArgs),
                      QStringLiteral("\"%1\" is neither a position (1 is the newest clip) nor a clip id.")
                          .arg(reference.left(80)));
            return {};
        }
        for (const DeckItemPtr& item : items) {
            if (item->id() == id) {
                return item;
            }
        }
    }
    // Not found among the clips read so far: the call waits if the history is incomplete, and
    // `again` reruns the whole slot. Otherwise the caller gets NoSuchClip, which the command
    // client turns into exit status 3.
    if (waitForHistory(again)) {
        return {};
    }
    sendError(noSuchClipError, QStringLiteral("There is no clip %1.").arg(reference.left(80)));
    return {};
}

void ClipService::Copy(const QString& clip)
{
    const auto again = [this, clip] {
        Copy(clip);
        return QVariant();
    };
    if (const DeckItemPtr item = resolve(clip, again)) {
        m_parts.paster.copyItem(*item, false);
    }
}

void ClipService::Paste(const QString& clip)
{
    const auto again = [this, clip] {
        Paste(clip);
        return QVariant();
    };
    if (const DeckItemPtr item = resolve(clip, again)) {
        m_parts.paster.pasteItem(*item, false, m_parts.workspace.frontmostApplication());
    }
}

void ClipService::setPinned(const QString& reference, bool pinned)
{
    const DeckItemPtr item = resolve(reference, [this, reference, pinned] {
        setPinned(reference, pinned);
        return QVariant();
    });
    // Toggles only when the state differs, so Pin on a pinned clip leaves it pinned instead of
    // unpinning it.
    if (item && item->isPinned() != pinned) {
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
    const auto again = [this, clip] {
        Delete(clip);
        return QVariant();
    };
    if (const DeckItemPtr item = resolve(clip, again)) {
        m_parts.deck.deleteItem(item);
    }
}

int ClipService::Clear()
{
    // Waits for the full history so that unpinned clips not yet read are deleted too. The rerun's
    // count becomes the reply.
    if (waitForHistory([this] { return QVariant(Clear()); })) {
        return 0;
    }
    DeckItemList unpinned;
    for (const DeckItemPtr& item : m_parts.deck.items()) {
        if (!item->isPinned()) {
            unpinned.append(item);
        }
    }
    if (!unpinned.isEmpty()) {
        // All unpinned clips go in one deleteItems call; the answer is their number, 0 when there
        // were none.
        m_parts.deck.deleteItems(unpinned);
    }
    return int(unpinned.size());
}

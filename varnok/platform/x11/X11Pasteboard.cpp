#include "X11Pasteboard.h"

#include <QHash>

#include "platform/xdg/ClipboardFormats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

namespace {
// Qt's own X connection, whose windows hold the clipboard when we write to it.
X11ClipboardReader::OwnClient qtClient()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return {};
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    return {setup->resource_id_base, setup->resource_id_mask};
}
} // namespace

X11Pasteboard::X11Pasteboard(X11ClipboardReader::Limits limits, QObject* parent)
    : SnapshotPasteboard(parent)
{
    QPointer<X11Pasteboard> self(this);
    auto handler = [self](qint64, X11ClipboardReader::Outcome outcome, PasteboardSnapshot snapshot) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, outcome, snapshot = std::move(snapshot)]() mutable {
                if (self) {
                    self->onRead(outcome, std::move(snapshot));
                }
            },
            Qt::QueuedConnection);
    };
    m_reader = new X11ClipboardReader(handler, limits, qtClient());
    m_announces = m_reader->announcesChanges();
    m_reader->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_reader, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("varnok-clipboard"));
    m_thread.start();
    QMetaObject::invokeMethod(m_reader, &X11ClipboardReader::start, Qt::QueuedConnection);
}

X11Pasteboard::~X11Pasteboard()
{
    m_reader->stop();
    m_thread.quit();
    m_thread.wait();
}

void X11Pasteboard::onRead(X11ClipboardReader::Outcome outcome, PasteboardSnapshot snapshot)
{
    using Outcome = X11ClipboardReader::Outcome;
    if (outcome == Outcome::Own) {
        if (!m_ownWritesAhead.empty()) {
            m_ownWritesAhead.pop_front();
        }
        Q_EMIT readFinished(outcome);
        return;
    }
    // A write the X server refused (Qt's timestamp older than the owner's) never shows up: after a while it
    // is no longer waited for.
    const auto now = std::chrono::steady_clock::now();
    while (!m_ownWritesAhead.empty() && now - m_ownWritesAhead.front() > ownWriteWait) {
        m_ownWritesAhead.pop_front();
    }
    if (!m_ownWritesAhead.empty()) {
        // Came before our latest write, which replaced it.
        Q_EMIT readFinished(outcome);
        return;
    }
    switch (outcome) {
    case Outcome::Own:
        break;
    case Outcome::Superseded:
        ++m_unpublished; // content nobody will see: only the count shows it was there
        break;
    case Outcome::Reassertion:
        break;
    case Outcome::OwnerGone:
        // Our reader hears of it before Qt does; until Qt has, its clock is older than the selection's, and
        // the X server refuses a handler's write as out of date.
        QTimer::singleShot(ownerGoneDelay, this, [this, count = changeCount()] {
            if (changeCount() != count || !m_ownWritesAhead.empty()) {
                return; // someone took the clipboard meanwhile
            }
            Q_EMIT ownerVanished();
            if (!m_ownWritesAhead.empty()) {
                return; // a handler took the clipboard over
            }
            publish({}, 1 + m_unpublished);
            m_unpublished = 0;
        });
        break;
    case Outcome::Read:
    case Outcome::Empty:
    case Outcome::Failed:
        publish(std::move(snapshot), 1 + m_unpublished);
        m_unpublished = 0;
        break;
    }
    Q_EMIT readFinished(outcome);
}

namespace {
// Clipboard content with representations that are still being made: they are listed at once, and a
// receiver that asks for one gets it when it is ready.
class DeferredMimeData : public QMimeData {
public:
    void defer(const QString& mimeType, QFuture<QByteArray> future) { m_deferred.insert(mimeType, future); }

    QStringList formats() const override
    {
        QStringList all = QMimeData::formats();
        for (auto it = m_deferred.cbegin(); it != m_deferred.cend(); ++it) {
            if (!all.contains(it.key())) {
                all.append(it.key());
            }
        }
        return all;
    }
    bool hasFormat(const QString& mimeType) const override
    {
        return m_deferred.contains(mimeType) || QMimeData::hasFormat(mimeType);
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (const auto it = m_deferred.constFind(mimeType); it != m_deferred.cend()) {
            QFuture<QByteArray> future = *it;
            return future.result(); // waits only for what is left of the conversion
        }
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    QHash<QString, QFuture<QByteArray>> m_deferred;
};
} // namespace

void X11Pasteboard::write(const PasteboardContent& content)
{
    auto mime = std::make_unique<DeferredMimeData>();
    for (const auto& [type, future] : content.deferred) {
        mime->defer(ClipboardFormats::targetForType(type), future);
    }
    if (!content.urls.isEmpty()) {
        mime->setUrls(content.urls);
    }
    for (const auto& [type, bytes] : content.data) {
        mime->setData(ClipboardFormats::targetForType(type), bytes);
    }
    if (content.text) {
        mime->setText(*content.text);
    }
    ownWrite(mime.release(), PasteboardSnapshot::fromContent(content));
}

void X11Pasteboard::ownWrite(QMimeData* mime, const PasteboardSnapshot& snapshot)
{
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    if (m_announces) {
        m_ownWritesAhead.push_back(std::chrono::steady_clock::now());
    }
    m_unpublished = 0;
    publish(snapshot, 1, Origin::own);
}

void X11Pasteboard::clearContents()
{
    // WORKAROUND: QClipboard::clear() gives the selection away, and the owner change that follows arrives
    // later as a second change. Owning it with no content is one change, like any other write.
    ownWrite(new QMimeData, {});
}

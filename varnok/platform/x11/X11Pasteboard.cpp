#include "X11Pasteboard.h"

#include <QHash>

#include "platform/xdg/ClipboardFormats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

X11Pasteboard::X11Pasteboard(X11ClipboardReader::Limits limits, QObject* parent)
    : SnapshotPasteboard(parent)
{
    QPointer<X11Pasteboard> self(this);
    auto handler = [self](qint64 request, X11ClipboardReader::Outcome outcome, PasteboardSnapshot snapshot) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, request, outcome, snapshot = std::move(snapshot)]() mutable {
                if (self) {
                    self->onRead(request, outcome, std::move(snapshot));
                }
            },
            Qt::QueuedConnection);
    };
    m_reader = new X11ClipboardReader(handler, limits);
    m_reader->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_reader, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("varnok-clipboard"));
    m_thread.start();

    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !m_writing) {
            onClipboardChanged();
        }
    });
}

X11Pasteboard::~X11Pasteboard()
{
    m_reader->stop();
    m_thread.quit();
    m_thread.wait();
}

void X11Pasteboard::onClipboardChanged()
{
    const qint64 request = ++m_requested;
    m_reader->announce(request);
    QMetaObject::invokeMethod(
        m_reader, [reader = m_reader, request] { reader->read(request); }, Qt::QueuedConnection);
}

void X11Pasteboard::onRead(qint64 request, X11ClipboardReader::Outcome outcome, PasteboardSnapshot snapshot)
{
    m_answered = std::max(m_answered, request);
    if (request <= m_lastOwnWrite) {
        return; // our own write came later and is what the clipboard holds
    }
    if (request != m_requested) {
        if (outcome != X11ClipboardReader::Outcome::Reassertion) {
            ++m_unpublished; // content nobody will see: only the count shows it was there
        }
        if (outcome == X11ClipboardReader::Outcome::Read) {
            m_lateRead.emplace(request, std::move(snapshot));
        }
        Q_EMIT readFinished(outcome);
        return;
    }
    switch (outcome) {
    case X11ClipboardReader::Outcome::Superseded:
        ++m_unpublished;
        break;
    case X11ClipboardReader::Outcome::Reassertion:
        break;
    case X11ClipboardReader::Outcome::OwnerGone:
        if (m_lateRead && m_lateRead->first == request - 1) {
            // The copy was read just before its owner left: it still counts.
            publish(std::move(m_lateRead->second), m_unpublished);
            m_unpublished = 0;
        }
        m_lateRead.reset();
        Q_EMIT ownerVanished();
        if (request <= m_lastOwnWrite) {
            break; // a handler took the clipboard over
        }
        [[fallthrough]];
    case X11ClipboardReader::Outcome::Read:
    case X11ClipboardReader::Outcome::Empty:
    case X11ClipboardReader::Outcome::Failed:
        publish(std::move(snapshot), 1 + m_unpublished);
        m_unpublished = 0;
        m_lateRead.reset();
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
    m_writing = true;
    QGuiApplication::clipboard()->setMimeData(mime.release(), QClipboard::Clipboard);
    m_writing = false;
    m_lastOwnWrite = m_requested;
    m_unpublished = 0;
    m_lateRead.reset();
    publish(PasteboardSnapshot::fromContent(content));
}

void X11Pasteboard::clearContents()
{
    // WORKAROUND: QClipboard::clear() gives the selection away, and the owner change that follows arrives
    // later as a second change. Owning it with no content is one change, like any other write.
    m_writing = true;
    QGuiApplication::clipboard()->setMimeData(new QMimeData, QClipboard::Clipboard);
    m_writing = false;
    m_lastOwnWrite = m_requested;
    m_unpublished = 0;
    m_lateRead.reset();
    publish({});
}

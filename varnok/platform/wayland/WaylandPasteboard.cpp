#include "WaylandPasteboard.h"

#include <QPointer>

WaylandPasteboard::WaylandPasteboard(ClipboardFormats::Limits limits, QObject* parent)
    : SnapshotPasteboard(parent)
{
    QPointer<WaylandPasteboard> self(this);
    auto handler = [self](qint64 ownWrites, WaylandDataControl::Outcome outcome,
                          PasteboardSnapshot snapshot) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, ownWrites, outcome, snapshot = std::move(snapshot)]() mutable {
                if (self) {
                    self->onRead(ownWrites, outcome, std::move(snapshot));
                }
            },
            Qt::QueuedConnection);
    };
    m_control = new WaylandDataControl(handler, limits);
    m_control->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_control, &QObject::deleteLater);
    m_thread.setObjectName(QStringLiteral("varnok-clipboard"));
    m_thread.start();
}

WaylandPasteboard::~WaylandPasteboard()
{
    QMetaObject::invokeMethod(m_control, &WaylandDataControl::stop, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool WaylandPasteboard::start()
{
    QMetaObject::invokeMethod(m_control, &WaylandDataControl::start, Qt::BlockingQueuedConnection);
    m_protocol = m_control->protocol();
    return !m_protocol.isEmpty();
}

void WaylandPasteboard::onRead(qint64 ownWrites, WaylandDataControl::Outcome outcome,
                               PasteboardSnapshot snapshot)
{
    if (ownWrites < m_ownWrites) {
        return; // announced before our latest write, which replaced it
    }
    switch (outcome) {
    case WaylandDataControl::Outcome::Superseded:
        ++m_unpublished; // content nobody will see: only the count shows it was there
        break;
    case WaylandDataControl::Outcome::Reassertion:
        break;
    case WaylandDataControl::Outcome::Cleared:
        // On Wayland the selection goes when the application that offered it quits.
        Q_EMIT ownerVanished();
        if (ownWrites < m_ownWrites) {
            break; // a handler took the clipboard over
        }
        publish({}, 1 + m_unpublished);
        m_unpublished = 0;
        break;
    case WaylandDataControl::Outcome::Read:
    case WaylandDataControl::Outcome::Failed:
        publish(std::move(snapshot), 1 + m_unpublished);
        m_unpublished = 0;
        break;
    }
    Q_EMIT readFinished(outcome);
}

void WaylandPasteboard::write(const PasteboardContent& content)
{
    const qint64 serial = ++m_ownWrites;
    m_unpublished = 0;
    QMetaObject::invokeMethod(
        m_control, [control = m_control, serial, content] { control->write(serial, content); },
        Qt::QueuedConnection);
    publish(PasteboardSnapshot::fromContent(content), 1, Origin::own);
}

void WaylandPasteboard::clearContents()
{
    // Owning the selection with no content is one change, like any other write.
    write({});
}

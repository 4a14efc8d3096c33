/*
 * Follows the Wayland clipboard over its own display connection and publishes this process's
 * writes on it. start() binds a seat and a data-control manager, makes a data device and then
 * reads events whenever the display socket is readable. Offer events collect MIME types per offer,
 * a selection event marks its offer pending, and dispatch() passes it to readPendingSelection(),
 * which reads the types through pipes and reports an Outcome to the handler. write() builds a
 * source that also offers a random owner type, so a selection carrying it is known as ours and
 * skipped; stop() or the destructor tears everything down.
 */
#include "WaylandDataControl.h"

#include "core/Logging.h"
#include "ext-data-control-v1-client.h"
#include "platform/PasteboardTypes.h"
#include "wlr-data-control-unstable-v1-client.h"

#include <QRandomGenerator>
#include <QThread>

#include <wayland-client.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace WaylandDataControlDetail {
// The requests of one data-control protocol. Both protocols have the same messages in the same order, so
// one listener layout serves both; only the interfaces and the generated request functions differ.
struct Calls {
    // The stringized protocol prefix plus "_manager_v1", matched against the interface names the
    // registry announces and reported as the protocol's name by start() and protocol().
    const char* managerName;
    const wl_interface* manager;
    wl_proxy* (*getDevice)(wl_proxy* manager, wl_seat* seat);
    wl_proxy* (*createSource)(wl_proxy* manager);
    void (*destroyManager)(wl_proxy* manager);
    void (*setSelection)(wl_proxy* device, wl_proxy* source);
    void (*destroyDevice)(wl_proxy* device);
    void (*offer)(wl_proxy* source, const char* mimeType);
    void (*destroySource)(wl_proxy* source);
    void (*receive)(wl_proxy* offer, const char* mimeType, int fd);
    void (*destroyOffer)(wl_proxy* offer);
};

// Expands to a Calls for protocol prefix p: #p gives the manager's name, and each lambda casts the
// untyped proxies to that protocol's types before calling its generated request function.
#define VARNOK_DATA_CONTROL_CALLS(p)                                                                         \
    Calls                                                                                                    \
    {                                                                                                        \
#p "_manager_v1", &p##_manager_v1_interface,                                                          \
            [](wl_proxy* m, wl_seat* s) {                                                                     \
                return reinterpret_cast<wl_proxy*>(                                                           \
                    p##_manager_v1_get_data_device(reinterpret_cast<p##_manager_v1*>(m), s));                 \
            },                                                                                                \
            [](wl_proxy* m) {                                                                                 \
                return reinterpret_cast<wl_proxy*>(                                                           \
                    p##_manager_v1_create_data_source(reinterpret_cast<p##_manager_v1*>(m)));                 \
            },                                                                                                \
            [](wl_proxy* m) { p##_manager_v1_destroy(reinterpret_cast<p##_manager_v1*>(m)); },                \
            [](wl_proxy* d, wl_proxy* s) {                                                                    \
                p##_device_v1_set_selection(reinterpret_cast<p##_device_v1*>(d),                              \
                                            reinterpret_cast<p##_source_v1*>(s));                             \
            },                                                                                                \
            [](wl_proxy* d) { p##_device_v1_destroy(reinterpret_cast<p##_device_v1*>(d)); },                  \
            [](wl_proxy* s, const char* type) {                                                               \
                p##_source_v1_offer(reinterpret_cast<p##_source_v1*>(s), type);                               \
            },                                                                                                \
            [](wl_proxy* s) { p##_source_v1_destroy(reinterpret_cast<p##_source_v1*>(s)); },                  \
            [](wl_proxy* o, const char* type, int fd) {                                                       \
                p##_offer_v1_receive(reinterpret_cast<p##_offer_v1*>(o), type, fd);                           \
            },                                                                                                \
            [](wl_proxy* o) { p##_offer_v1_destroy(reinterpret_cast<p##_offer_v1*>(o)); },      \
    }

// Registry handling compares m_calls against the addresses of these two tables to tell which
// protocol is bound.
const Calls extCalls = VARNOK_DATA_CONTROL_CALLS(ext_data_control);
const Calls wlrCalls = VARNOK_DATA_CONTROL_CALLS(zwlr_data_control);
#undef VARNOK_DATA_CONTROL_CALLS

// The events, in the order both protocols declare them.
struct DeviceListener {
    // wl_proxy_add_listener takes these structs as arrays of function pointers, so the field order
    // has to stay the protocol's event order; the proxy arguments are untyped for the same reason.
    void (*dataOffer)(void*, wl_proxy*, wl_proxy*);
    void (*selection)(void*, wl_proxy*, wl_proxy*);
    void (*finished)(void*, wl_proxy*);
    void (*primarySelection)(void*, wl_proxy*, wl_proxy*);
};
// Receives one call per MIME type the offer carries.
struct OfferListener {
    void (*offer)(void*, wl_proxy*, const char*);
};
// send asks for one type on a file descriptor, which sourceSend closes after serving; cancelled
// ends the source.
struct SourceListener {
    void (*send)(void*, wl_proxy*, const char*, int32_t);
    void (*cancelled)(void*, wl_proxy*);
};
} // namespace WaylandDataControlDetail

using namespace WaylandDataControlDetail;

namespace {
using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline for poll(), never negative: a deadline 30 ms past gives 0, so
// poll() only checks what is ready without waiting.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::max<qint64>(0, left));
}
} // namespace

// The owner type carries a random 64-bit id as 16 zero-padded hex digits (an id of 0x1f would read
// 000000000000001f), so another instance's writes do not look like ours.
WaylandDataControl::WaylandDataControl(ResultHandler handler, ClipboardFormats::Limits limits)
    : m_handler(std::move(handler))
    , m_limits(limits)
    , m_ownerType(QStringLiteral("application/x-varnok-owner;id=%1")
                      .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')))
{
}

WaylandDataControl::~WaylandDataControl()
{
    stop();
}

// Locks because start() and disconnectDisplay() change the name under the same mutex.
QString WaylandDataControl::protocol() const
{
    QMutexLocker lock(&m_protocolMutex);
    return m_protocol;
}

// Called once per global during the first roundtrip in start(); only the first seat is bound, at
// version 1.
void WaylandDataControl::registryGlobal(void* data, wl_registry* registry, uint32_t name,
                                        const char* interface, uint32_t version)
{
    auto* self = static_cast<WaylandDataControl*>(data);
    const QByteArray wanted(interface);
    if (wanted == "wl_seat" && !self->m_seat) {
        self->m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (wanted == extCalls.managerName) {
        // The standard protocol wins over the older one, whichever is announced first.
        if (self->m_manager && self->m_calls != &extCalls) {
            // A zwlr manager bound earlier is destroyed before the ext one replaces it, so only
            // one manager is held.
            self->m_calls->destroyManager(self->m_manager);
        }
        self->m_calls = &extCalls;
        self->m_managerVersion = 1;
        self->m_manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, extCalls.manager, 1));
    } else if (wanted == wlrCalls.managerName && self->m_calls != &extCalls && !self->m_manager) {
        self->m_calls = &wlrCalls;
        // The wlr manager is bound at the announced version but no higher than 2, so an announced
        // 3 gives 2; the chosen version is kept in m_managerVersion.
        self->m_managerVersion = std::min<uint32_t>(version, 2);
        self->m_manager = static_cast<wl_proxy*>(
            wl_registry_bind(registry, name, wlrCalls.manager, self->m_managerVersion));
    }
}

// Globals going away are ignored; the bound proxies stay as they are.
void WaylandDataControl::registryGlobalRemove(void*, wl_registry*, uint32_t) {}

// Emits started() once on every path: with an empty name when there is no compositor or no
// data-control manager and seat, otherwise with the manager's interface name.
void WaylandDataControl::start()
{
    static const wl_registry_listener registryListener{&registryGlobal, &registryGlobalRemove};
    static const DeviceListener deviceListener{&deviceDataOffer, &deviceSelection, &deviceFinished,
                                               &devicePrimarySelection};
    m_display = wl_display_connect(nullptr);
    if (!m_display) {
        qCInfo(lcPlatform) << "clipboard: cannot connect to the Wayland compositor";
        Q_EMIT started({});
        return;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    // This roundtrip delivers the registry's globals through registryGlobal(), so m_manager and
    // m_seat are settled once it returns.
    wl_display_roundtrip(m_display);
    if (!m_manager || !m_seat) {
        qCInfo(lcPlatform) << "clipboard: the compositor offers no data-control protocol";
        disconnectDisplay();
        Q_EMIT started({});
        return;
    }
    m_device = m_calls->getDevice(m_manager, m_seat);
    // The static listener outlives the device; `this` is passed as the data pointer that every
    // static callback casts back.
    wl_proxy_add_listener(
        m_device, reinterpret_cast<void (**)(void)>(const_cast<DeviceListener*>(&deviceListener)), this);
    {
        QMutexLocker lock(&m_protocolMutex);
        m_protocol = QString::fromLatin1(m_calls->managerName);
    }
    // From here on events are read when the display socket becomes readable; a failing
    // wl_display_dispatch() means the connection is gone, and everything is torn down.
    m_notifier = new QSocketNotifier(wl_display_get_fd(m_display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        if (wl_display_dispatch(m_display) < 0) {
            qCWarning(lcPlatform) << "clipboard: the connection to the compositor broke";
            disconnectDisplay();
            return;
        }
        dispatch();
    });
    // The current selection arrives right after the device is made; it was copied before we looked.
    wl_display_roundtrip(m_display);
    // Dropping the pending mark means the content present before start() is never reported, while
    // m_selection still keeps that offer so it is destroyed once replaced.
    m_pendingSelection.reset();
    qCInfo(lcPlatform) << "clipboard: following the selection through" << m_calls->managerName;
    Q_EMIT started(QString::fromLatin1(m_calls->managerName));
    // Handles whatever events the roundtrips left queued and flushes outgoing requests.
    dispatch();
}

void WaylandDataControl::stop()
{
    disconnectDisplay();
}

// Returns early when not connected, so stop(), the destructor and the error paths may all call it.
void WaylandDataControl::disconnectDisplay()
{
    if (!m_display) {
        return;
    }
    // The notifier goes first so no activation arrives on a half-destroyed connection; offers,
    // sources, device, manager, seat and registry are destroyed before the flush sends those
    // requests and the display closes.
    delete m_notifier;
    for (auto it = m_offers.cbegin(); it != m_offers.cend(); ++it) {
        m_calls->destroyOffer(it.key());
    }
    m_offers.clear();
    for (auto it = m_sources.cbegin(); it != m_sources.cend(); ++it) {
        m_calls->destroySource(it.key());
    }
    m_sources.clear();
    if (m_device) {
        m_calls->destroyDevice(m_device);
    }
    if (m_manager) {
        m_calls->destroyManager(m_manager);
    }
    if (m_seat) {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_seat));
    }
    if (m_registry) {
        wl_registry_destroy(m_registry);
    }
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
    m_display = nullptr;
    m_registry = nullptr;
    m_seat = nullptr;
    m_manager = nullptr;
    m_device = nullptr;
    m_selection = nullptr;
    m_pendingSelection.reset();
    QMutexLocker lock(&m_protocolMutex);
    m_protocol.clear();
}

// Drains queued events; when they leave a pending selection it is read, and since reading
// dispatches more events, which may bring yet another selection, the loop repeats until nothing is
// pending.
void WaylandDataControl::dispatch()
{
    while (m_display) {
        if (wl_display_dispatch_pending(m_display) < 0) {
            disconnectDisplay();
            return;
        }
        // An empty optional means nothing is pending; an optional holding nullptr means the
        // clipboard was cleared.
        if (!m_pendingSelection) {
            break;
        }
        readPendingSelection();
    }
    if (m_display) {
        wl_display_flush(m_display);
    }
}

void WaylandDataControl::deviceDataOffer(void* data, wl_proxy*, wl_proxy* offer)
{
    static const OfferListener offerListener{&WaylandDataControl::offerType};
    auto* self = static_cast<WaylandDataControl*>(data);
    // Each offer starts with no types; its offer events arrive before the selection event that
    // names it.
    self->m_offers.insert(offer, Offer{offer, {}});
    wl_proxy_add_listener(
        offer, reinterpret_cast<void (**)(void)>(const_cast<OfferListener*>(&offerListener)), self);
}

void WaylandDataControl::offerType(void* data, wl_proxy* offer, const char* mimeType)
{
    auto* self = static_cast<WaylandDataControl*>(data);
    // Types are capped at 256 per offer and duplicates dropped; events for an offer no longer in
    // m_offers are ignored.
    if (auto it = self->m_offers.find(offer); it != self->m_offers.end() && it->types.size() < 256) {
        const QString type = QString::fromUtf8(mimeType);
        if (!it->types.contains(type)) {
            it->types.append(type);
        }
    }
}

void WaylandDataControl::deviceSelection(void* data, wl_proxy*, wl_proxy* offer)
{
    auto* self = static_cast<WaylandDataControl*>(data);
    // Counting every selection lets receive() notice that a newer one arrived while it was
    // reading.
    ++self->m_selections;
    // The previous selection's offer is destroyed unless the same offer is announced again; a null
    // offer stands for a cleared clipboard and is kept pending as such.
    if (self->m_selection && self->m_selection != offer) {
        self->destroyOffer(self->m_selection);
    }
    self->m_selection = offer;
    self->m_pendingSelection = offer;
}

void WaylandDataControl::devicePrimarySelection(void* data, wl_proxy*, wl_proxy* offer)
{
    // Only the clipboard is followed; the offers of the primary selection are let go at once.
    auto* self = static_cast<WaylandDataControl*>(data);
    // An offer that also serves as the clipboard selection stays alive; a null offer needs
    // nothing.
    if (offer && offer != self->m_selection) {
        self->destroyOffer(offer);
    }
}

void WaylandDataControl::deviceFinished(void* data, wl_proxy*)
{
    auto* self = static_cast<WaylandDataControl*>(data);
    qCWarning(lcPlatform) << "clipboard: the compositor ended our data device";
    // Teardown runs later from the event loop instead of inside this callback, which is still
    // running within the display's dispatch.
    QMetaObject::invokeMethod(
        self, [self] { self->disconnectDisplay(); }, Qt::QueuedConnection);
}

void WaylandDataControl::destroyOffer(wl_proxy* proxy)
{
    // Only offers still in m_offers are destroyed, so a proxy is never destroyed twice through
    // here.
    if (m_offers.remove(proxy)) {
        m_calls->destroyOffer(proxy);
    }
}

// Reads one type of the offer through a pipe. Returns the bytes at end of file, possibly empty, or
// nothing on pipe failure, a step with no activity, a broken connection, more than `cap` bytes, or
// a newer selection, which also sets `superseded`.
std::optional<QByteArray> WaylandDataControl::receive(const Offer& offer, const QString& type, qsizetype cap,
                                                      Clock::time_point deadline, bool& superseded)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return std::nullopt;
    }
    // The compositor hands the write end on to the source, so our copy is closed at once;
    // otherwise end of file could never arrive.
    m_calls->receive(offer.proxy, type.toUtf8().constData(), fds[1]);
    ::close(fds[1]);
    wl_display_flush(m_display);

    const qint64 selections = m_selections;
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        // Each poll waits at most one step and never past the deadline: with 5000 ms left and a
        // 500 ms step it waits 500 ms, and a step with nothing ready ends the read.
        const int wait = std::min(remainingMs(deadline), int(m_limits.stepTimeout.count()));
        pollfd waits[2] = {{fds[0], POLLIN, 0}, {wl_display_get_fd(m_display), POLLIN, 0}};
        const int ready = ::poll(waits, 2, wait);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            qCInfo(lcPlatform) << "clipboard: the source did not send" << type << "in time";
            ::close(fds[0]);
            return std::nullopt;
        }
        if (waits[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            // Events meanwhile: a newer selection makes this one moot.
            if (wl_display_dispatch(m_display) < 0) {
                ::close(fds[0]);
                return std::nullopt;
            }
            // Dispatching above runs deviceSelection() for any new selection, which bumps
            // m_selections.
            if (m_selections != selections) {
                superseded = true;
                ::close(fds[0]);
                return std::nullopt;
            }
        }
        if (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            if (n <= 0) {
                ::close(fds[0]);
                // Zero is end of file and yields what was gathered; a read error yields nothing.
                return n == 0 ? std::optional<QByteArray>(bytes) : std::nullopt;
            }
            // The cap is checked before appending: with a cap of 100000 and 60000 bytes held, a
            // 65536-byte chunk ends the read.
            if (bytes.size() + n > cap) {
                qCInfo(lcPlatform) << "clipboard:" << type << "is larger than" << cap << "bytes; not read";
                ::close(fds[0]);
                return std::nullopt;
            }
            bytes.append(buffer, n);
        }
    }
}

void WaylandDataControl::readPendingSelection()
{
    wl_proxy* const proxy = *m_pendingSelection;
    // Cleared before reading, so a selection arriving during the reads becomes the next pending
    // one for dispatch().
    m_pendingSelection.reset();
    // The own-write serial is taken now, so the handler learns which of our writes had been made
    // when this selection was taken up.
    const qint64 ownWrites = m_ownWrites;
    if (!proxy) {
        m_handler(ownWrites, Outcome::Cleared, {});
        return;
    }
    const auto offer = m_offers.constFind(proxy);
    // Nothing is reported for an offer no longer tracked.
    if (offer == m_offers.cend()) {
        return;
    }
    if (offer->types.contains(m_ownerType)) {
        return; // our own write, which the pasteboard shows already
    }
    // A copy, because the reads dispatch events that can remove entries from m_offers and so
    // invalidate the iterator.
    const Offer current = *offer;
    // One deadline covers every type read from this offer.
    const Clock::time_point deadline = Clock::now() + m_limits.totalTimeout;
    bool superseded = false;
    PasteboardSnapshot snapshot;
    const ClipboardFormats::OfferContent content = ClipboardFormats::readOffer(
        current.types, m_limits,
        [&](const QString& type, qsizetype cap) -> std::optional<QByteArray> {
            // Once superseded or disconnected, every further type is refused at once.
            if (superseded || !m_display) {
                return std::nullopt;
            }
            return receive(current, type, cap, deadline, superseded);
        },
        snapshot);
    // A connection lost during the reads counts as a failure, with no snapshot.
    if (!m_display) {
        m_handler(ownWrites, Outcome::Failed, {});
        return;
    }
    if (content == ClipboardFormats::OfferContent::reassertion) {
        m_handler(ownWrites, Outcome::Reassertion, {});
    } else {
        // A superseded read still passes on the snapshot, with whatever readOffer() filled in
        // before the reads stopped.
        m_handler(ownWrites, superseded ? Outcome::Superseded : Outcome::Read, std::move(snapshot));
    }
}

// Makes `content` the clipboard through a new source; the serial is stored even without a
// connection, so later selection reports carry it.
void WaylandDataControl::write(qint64 serial, const PasteboardContent& content)
{
    m_ownWrites = serial;
    if (!m_display) {
        return;
    }
    static const SourceListener sourceListener{&WaylandDataControl::sourceSend,
                                               &WaylandDataControl::sourceCancelled};
    wl_proxy* proxy = m_calls->createSource(m_manager);
    wl_proxy_add_listener(
        proxy, reinterpret_cast<void (**)(void)>(const_cast<SourceListener*>(&sourceListener)), this);
    Source& source = m_sources[proxy];
    source.proxy = proxy;
    source.data = ClipboardFormats::representationsOf(content);
    for (const auto& [type, future] : content.deferred) {
        // Deferred representations are keyed by their MIME target and offered at once; their bytes
        // are awaited only in serve().
        source.deferred.insert(ClipboardFormats::targetForType(type), future);
    }
    QStringList types = source.data.keys();
    types.append(source.deferred.keys());
    // The owner type goes with every write, and readPendingSelection() skips any selection that
    // carries it.
    types.append(m_ownerType);
    for (const QString& type : std::as_const(types)) {
        m_calls->offer(proxy, type.toUtf8().constData());
    }
    // Sources stay in m_sources, answering send requests, until sourceCancelled() or
    // disconnectDisplay() removes them.
    m_calls->setSelection(m_device, proxy);
    wl_display_flush(m_display);
}

void WaylandDataControl::sourceSend(void* data, wl_proxy* proxy, const char* mimeType, int32_t fd)
{
    auto* self = static_cast<WaylandDataControl*>(data);
    if (auto it = self->m_sources.find(proxy); it != self->m_sources.end()) {
        // The descriptor is closed in every case; for an unknown source the receiver just gets an
        // empty transfer.
        self->serve(*it, QString::fromUtf8(mimeType), fd);
    }
    ::close(fd);
}

void WaylandDataControl::serve(Source& source, const QString& type, int fd)
{
    // A type with no representation is served as zero bytes; a deferred one replaces whatever data
    // holds under the same type.
    QByteArray bytes = source.data.value(type);
    if (const auto it = source.deferred.constFind(type); it != source.deferred.cend()) {
        QFuture<QByteArray> future = *it;
        bytes = future.result(); // waits only for what is left of the conversion
    }
    // The receiver reads at its own pace; one that stops reading is given up on, never waited for.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Each transfer gets its own deadline; after it, or after a step in which the receiver takes
    // nothing, the transfer is abandoned.
    const Clock::time_point deadline = Clock::now() + m_limits.totalTimeout;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A full pipe is waited on for room for at most one step; a write returning zero or any
        // other error ends the transfer at once.
        if (n < 0 && errno == EAGAIN) {
            pollfd wait{fd, POLLOUT, 0};
            if (::poll(&wait, 1, std::min(remainingMs(deadline), int(m_limits.stepTimeout.count()))) > 0) {
                continue;
            }
        }
        qCInfo(lcPlatform) << "clipboard: a receiver of" << type << "stopped reading";
        return;
    }
}

void WaylandDataControl::sourceCancelled(void* data, wl_proxy* proxy)
{
    auto* self = static_cast<WaylandDataControl*>(data);
    // Only a source still tracked is destroyed, so each source proxy is destroyed once.
    if (self->m_sources.remove(proxy)) {
        self->m_calls->destroySource(proxy);
    }
}

#pragma once

#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback server that answers every request with `head` followed by bytes that never end, sent as fast
// as the peer takes them (or slowly, a few bytes at a time), and tells how much it sent before the peer
// closed the connection. Runs on a thread of its own, so it keeps sending while the test's loop is busy.
class FloodServer {
public:
    explicit FloodServer(QByteArray head, bool trickle = false)
        : m_head(std::move(head))
        , m_trickle(trickle)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~FloodServer()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        ::close(m_listener);
    }
    FloodServer(const FloodServer&) = delete;
    FloodServer& operator=(const FloodServer&) = delete;

    quint16 port() const { return m_port; }
    qint64 sent() const { return m_sent; }
    int connections() const { return m_connections; }
    // The peer closed the connection while bytes were still being sent.
    bool closedByPeer() const { return m_closedByPeer; }

private:
    void run()
    {
        while (!m_stop) {
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) {
                continue;
            }
            const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) {
                continue;
            }
            ++m_connections;
            serve(peer);
            ::close(peer);
        }
    }

    void serve(int peer)
    {
        timeval wait{0, 50'000};
        ::setsockopt(peer, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        QByteArray request;
        char buffer[4096];
        while (!m_stop && !request.contains("\r\n\r\n")) {
            const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
            if (got == 0) {
                return;
            }
            if (got > 0) {
                request.append(buffer, got);
            }
        }
        const QByteArray chunk(m_trickle ? 16 : 64 * 1024, ' ');
        QByteArray pending = m_head;
        while (!m_stop) {
            if (pending.isEmpty()) {
                pending = chunk;
                if (m_trickle) {
                    ::usleep(100'000);
                }
            }
            const ssize_t written = ::send(peer, pending.constData(), size_t(pending.size()), MSG_NOSIGNAL);
            if (written > 0) {
                m_sent += written;
                pending.remove(0, written);
            } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                m_closedByPeer = true;
                return;
            }
            // A peer that closed shows on reading too, also while its receive window is full.
            pollfd closed{peer, POLLRDHUP, 0};
            if (::poll(&closed, 1, 0) > 0 && (closed.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                m_closedByPeer = true;
                return;
            }
        }
    }

    QByteArray m_head;
    bool m_trickle;
    int m_listener = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<qint64> m_sent = 0;
    std::atomic<int> m_connections = 0;
    std::atomic<bool> m_closedByPeer = false;
};

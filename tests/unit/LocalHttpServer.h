/*
 * Serves HTTP/1.1 on a loopback address for tests. Each accepted socket's bytes are buffered until
 * a full head and the body its Content-Length announces have arrived; the request is then parsed,
 * appended to `requests` and passed to the handler, and the handler's Response is written back
 * before the socket is closed. A Response with hang set leaves the socket open and unanswered.
 * listen() is given no port, so the system picks one and port() and url() are usable right after
 * construction.
 */
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

// A small HTTP/1.1 server on a loopback address for tests: records every request and answers from a handler.
class LocalHttpServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool hang = false; // accept the request and never answer
    };
    using Handler = std::function<Response(const Request&)>;

    explicit LocalHttpServer(Handler handler = {}, const QHostAddress& address = QHostAddress::LocalHost)
        : m_handler(std::move(handler))
    {
        m_server.listen(address);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // A socket deletes itself on disconnect, while its entry in m_buffers, keyed by
                // the pointer, is dropped only once a full request has been read.
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString& path) const
    {
        return QUrl(
            QStringLiteral("http://%1:%2%3").arg(m_server.serverAddress().toString()).arg(port()).arg(path));
    }

    QList<Request> requests;

private:
    void read(QTcpSocket* socket)
    {
        // Bytes collect per socket across readyRead signals, because a request may arrive in
        // several pieces.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        Request request;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0) {
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
            }
        }
        // A missing Content-Length means an empty body; for example, a head ending at index 100
        // with length 5 needs 100 + 4 + 5 = 109 bytes before the request is handled.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < end + 4 + length) {
            return;
        }
        request.body = buffer.mid(end + 4, length);
        m_buffers.remove(socket);
        requests.append(request);
        // With no handler set, the reply is an empty 200.
        const Response response = m_handler ? m_handler(request) : Response{};
        if (response.hang) {
            return;
        }
        // The reason phrase is always "Status". Any buffered bytes past this request were
        // discarded above, and the connection is closed after the reply, so each socket gets at
        // most one answer.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n";
        for (const auto& [name, value] : response.headers) {
            out += name + ": " + value + "\r\n";
        }
        out += "\r\n" + response.body;
        socket->write(out);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    Handler m_handler;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

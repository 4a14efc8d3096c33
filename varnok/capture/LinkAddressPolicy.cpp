// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinkAddressPolicy.h"

#include <QStringList>

namespace {

struct Subnet {
    QHostAddress network;
    int prefix;
};

const QList<Subnet>& refusedSubnets()
{
    static const QList<Subnet> subnets = [] {
        QList<Subnet> list;
        for (const char* text : {
                 "0.0.0.0/8",      // "this" network
                 "10.0.0.0/8",     // private
                 "100.64.0.0/10",  // shared address space (carrier-grade NAT)
                 "127.0.0.0/8",    // loopback
                 "169.254.0.0/16", // link-local
                 "172.16.0.0/12",  // private
                 "192.168.0.0/16", // private
                 "224.0.0.0/4",    // multicast
                 "240.0.0.0/4",    // reserved, broadcast
                 "::/128",         // unspecified
                 "::1/128",        // loopback
                 "::ffff:0:0/96",  // IPv4-mapped
                 "64:ff9b:1::/48", // NAT64 for local use
                 "fc00::/7",       // unique local
                 "fe80::/10",      // link-local
                 "fec0::/10",      // site-local (deprecated)
                 "ff00::/8",       // multicast
             }) {
            const auto [network, prefix] = QHostAddress::parseSubnet(QString::fromLatin1(text));
            list.append({network, prefix});
        }
        return list;
    }();
    return subnets;
}

// The IPv4 address that an IPv6 address carries inside it, for the forms that reach it through a translator
// or a tunnel: IPv4-compatible (::a.b.c.d), IPv4-translated (::ffff:0:a.b.c.d), NAT64 (64:ff9b::a.b.c.d),
// 6to4 (2002:aabb:ccdd::) and Teredo (the client's address, inverted, in the last 32 bits).
std::optional<QHostAddress> embeddedIPv4(const QHostAddress& address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol) {
        return std::nullopt;
    }
    const Q_IPV6ADDR b = address.toIPv6Address();
    const auto at = [&](int i) {
        return quint32(b[i]) << 24 | quint32(b[i + 1]) << 16 | quint32(b[i + 2]) << 8 | quint32(b[i + 3]);
    };
    const auto zeros = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (b[i] != 0) {
                return false;
            }
        }
        return true;
    };
    if (zeros(0, 12)) {
        return QHostAddress(at(12));
    }
    if (zeros(0, 8) && b[8] == 0xff && b[9] == 0xff && b[10] == 0 && b[11] == 0) {
        return QHostAddress(at(12));
    }
    if (b[0] == 0 && b[1] == 0x64 && b[2] == 0xff && b[3] == 0x9b && zeros(4, 12)) {
        return QHostAddress(at(12));
    }
    if (b[0] == 0x20 && b[1] == 0x02) {
        return QHostAddress(at(2));
    }
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0 && b[3] == 0) {
        return QHostAddress(~at(12));
    }
    return std::nullopt;
}

} // namespace

bool AddressPolicy::isPublic(const QHostAddress& address)
{
    if (address.isNull()) {
        return false;
    }
    for (const Subnet& subnet : refusedSubnets()) {
        if (address.isInSubnet(subnet.network, subnet.prefix)) {
            return false;
        }
    }
    // An IPv6 form of an IPv4 address is judged by that address.
    if (const auto inner = embeddedIPv4(address)) {
        return isPublic(*inner);
    }
    return true;
}

bool AddressPolicy::allows(const QHostAddress& address) const
{
    return m_admitted.contains(address) || isPublic(address);
}

bool AddressPolicy::isBlockedHost(const QString& host)
{
    static const QStringList equal{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"),
                                   QStringLiteral("::1"), QStringLiteral("0.0.0.0")};
    static const QStringList suffixes{QStringLiteral(".localhost"), QStringLiteral(".local"),
                                      QStringLiteral(".internal")};
    static const QStringList prefixes{QStringLiteral("10."), QStringLiteral("192.168."),
                                      QStringLiteral("169.254.")};
    if (equal.contains(host)) {
        return true;
    }
    for (const QString& suffix : suffixes) {
        if (host.endsWith(suffix)) {
            return true;
        }
    }
    for (const QString& prefix : prefixes) {
        if (host.startsWith(prefix)) {
            return true;
        }
    }
    if (host.startsWith(QLatin1String("172."))) {
        const QStringList pieces = host.split(u'.', Qt::SkipEmptyParts);
        bool ok = false;
        const int second = pieces.size() >= 2 ? pieces[1].toInt(&ok) : 0;
        if (ok && second >= 16 && second <= 31) {
            return true;
        }
    }
    return false;
}

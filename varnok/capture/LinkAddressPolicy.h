// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// Which network addresses a link preview may connect to: public unicast addresses only, unless an
// address was admitted explicitly.
class AddressPolicy {
public:
    bool allows(const QHostAddress& address) const;
    void admit(const QHostAddress& address) { m_admitted.append(address); }

    // Not loopback, private, link-local, shared (carrier-grade NAT), unique-local, IPv4-mapped, multicast,
    // reserved or unspecified.
    static bool isPublic(const QHostAddress& address);
    // Host names that are never contacted, whatever they resolve to. `host` is lower-cased.
    static bool isBlockedHost(const QString& host);

private:
    QList<QHostAddress> m_admitted;
};

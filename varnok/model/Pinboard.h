/*
 * Keeps one pinboard's fields in an Attributes value, builds the board once from it and then
 * shares it through PinboardPtr; title, emoji and badge colour can change afterwards, while the id
 * and creation time stay as constructed.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <memory>

// A named collection of clips. Clips join it through their pinboardID; the board does not list them.
class Pinboard {
public:
    static inline const QString defaultEmoji = QStringLiteral("📌");
    static inline const QString defaultBadgeColorHex = QStringLiteral("#BF5AF2");

    struct Attributes {
        // Each Attributes made without an explicit id gets a new random one, so rebuilding an
        // existing board needs its id set or it gets a new identity.
        QUuid id = QUuid::createUuid();
        QString title;
        QString emoji = defaultEmoji;
        QString badgeColorHex = defaultBadgeColorHex;
        QDateTime createdAt = QDateTime::currentDateTime();
    };

    explicit Pinboard(Attributes attributes)
        : m_a(std::move(attributes))
    {
    }
    Pinboard(const Pinboard&) = delete;
    Pinboard& operator=(const Pinboard&) = delete;

    const QUuid& id() const { return m_a.id; }
    const QString& title() const { return m_a.title; }
    const QString& emoji() const { return m_a.emoji; }
    const QString& badgeColorHex() const { return m_a.badgeColorHex; }
    const QDateTime& createdAt() const { return m_a.createdAt; }

    void setTitle(const QString& value) { m_a.title = value; }
    void setEmoji(const QString& value) { m_a.emoji = value; }
    void setBadgeColorHex(const QString& value) { m_a.badgeColorHex = value; }

private:
    Attributes m_a;
};

using PinboardPtr = std::shared_ptr<Pinboard>;

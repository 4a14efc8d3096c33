/*
 * Test doubles for key input: the synthesizer records each posted batch of keys with its interval,
 * and the hot-key service keeps registrations in memory keyed by the id's number, refuses
 * combinations listed in `taken`, and emits hotKeyPressed when a test calls press() with a
 * registered combination.
 */
#pragma once

#include "platform/HotKeyService.h"
#include "platform/KeySynthesizer.h"

#include <QHash>
#include <QList>

#include <utility>

class FakeKeySynthesizer : public KeySynthesizer {
public:
    void post(const QList<SyntheticKey>& keys, std::chrono::milliseconds interval) override
    {
        // Both lists grow together, so posted[i] and intervals[i] always come from the same call.
        posted.append(keys);
        intervals.append(interval);
    }

    QList<QList<SyntheticKey>> posted;
    QList<std::chrono::milliseconds> intervals;
};

class FakeHotKeyService : public HotKeyService {
    Q_OBJECT
public:
    using Combination = std::pair<int, Qt::KeyboardModifiers>;

    bool registerHotKey(HotKeyID id, int key, Qt::KeyboardModifiers modifiers) override
    {
        // Refused attempts are logged too, so tests can check which combinations were tried and in
        // what order.
        attempts.append({key, modifiers});
        if (taken.contains(Combination{key, modifiers})) {
            return false;
        }
        // Registering again under the same id.id replaces its earlier combination rather than
        // adding an entry.
        m_registered.insert(id.id, {id, {key, modifiers}});
        return true;
    }
    void unregisterHotKey(HotKeyID id) override { m_registered.remove(id.id); }

    bool isRegistered(int key, Qt::KeyboardModifiers modifiers) const
    {
        for (const auto& [id, combination] : m_registered) {
            if (combination == Combination{key, modifiers}) {
                return true;
            }
        }
        return false;
    }
    qsizetype registeredCount() const { return m_registered.size(); }

    // The user pressing a combination: fires when something is registered for it.
    void press(int key, Qt::KeyboardModifiers modifiers)
    {
        // Every registration with this combination fires, so two ids bound to the same keys each
        // emit once.
        for (const auto& [id, combination] : std::as_const(m_registered)) {
            if (combination == Combination{key, modifiers}) {
                Q_EMIT hotKeyPressed(id);
            }
        }
    }

    QList<Combination> attempts;
    QList<Combination> taken; // held by another application

private:
    QHash<quint32, std::pair<HotKeyID, Combination>> m_registered;
};

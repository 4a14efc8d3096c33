// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DeckFilter.h"

#include <QObject>

// The drawer's filters as they are set now; every run starts without any. Tells when one changes (the
// active board too).
class DeckFilters : public QObject {
    Q_OBJECT
public:
    explicit DeckFilters(QObject* parent = nullptr);

    const DeckFilter& current() const { return m_filter; }
    void setSearchText(const QString& text);
    void setSelectedKind(const std::optional<DeckItemKind>& kind);
    void setSelectedSourceApp(const std::optional<QString>& name);
    void setSelectedDateFilter(DateFilterOption option);
    void setShowPinnedOnly(bool value);
    std::optional<QUuid> activePinboardID() const { return m_filter.activePinboardID; }
    void setActivePinboardID(const std::optional<QUuid>& id);

Q_SIGNALS:
    void changed();

private:
    template <typename T> void set(T DeckFilter::*field, const T& value);

    DeckFilter m_filter;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "DeckFilters.h"

DeckFilters::DeckFilters(QObject* parent)
    : QObject(parent)
{
}

// Shared by the setters below: writes the field through the member pointer and emits changed only
// when the new value differs, so setting the current value again triggers no new filtering.
template <typename T> void DeckFilters::set(T DeckFilter::*field, const T& value)
{
    if (m_filter.*field != value) {
        m_filter.*field = value;
        Q_EMIT changed();
    }
}

void DeckFilters::setSearchText(const QString& text)
{
    set(&DeckFilter::searchText, text);
}

void DeckFilters::setSelectedKind(const std::optional<DeckItemKind>& kind)
{
    set(&DeckFilter::selectedKind, kind);
}

void DeckFilters::setSelectedSourceApp(const std::optional<QString>& name)
{
    set(&DeckFilter::selectedSourceApp, name);
}

void DeckFilters::setSelectedDateFilter(DateFilterOption option)
{
    set(&DeckFilter::selectedDateFilter, option);
}

void DeckFilters::setShowPinnedOnly(bool value)
{
    set(&DeckFilter::showPinnedOnly, value);
}

void DeckFilters::setActivePinboardID(const std::optional<QUuid>& id)
{
    // Same rule as set: changed fires only on a real difference, including a switch between no
    // board and a board.
    if (m_filter.activePinboardID != id) {
        m_filter.activePinboardID = id;
        Q_EMIT changed();
    }
}

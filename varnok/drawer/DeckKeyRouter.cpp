#include "DeckKeyRouter.h"

#include "core/NotificationCenter.h"
#include "core/Notifications.h"
#include "deck/DeckCacheManager.h"
#include "keys/KeyCodes.h"

bool DeckKeyRouter::isTypedText(const QString& characters)
{
    if (characters.isEmpty()) {
        return false;
    }
    for (const char32_t c : characters.toUcs4()) {
        if (c < 32 || c == 127 || QChar::category(c) == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

QString DeckKeyRouter::withoutLastCharacter(const QString& text)
{
    const QList<uint> points = text.toUcs4();
    return points.isEmpty()
               ? QString()
               : QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size() - 1);
}

DeckKeyRouter::DeckKeyRouter(DeckCacheManager& deck, NotificationCenter& notifications, Actions actions)
    : m_deck(deck)
    , m_notifications(notifications)
    , m_actions(std::move(actions))
{
}

void DeckKeyRouter::focusSearch()
{
    if (m_actions.focusSearch) {
        m_actions.focusSearch();
    }
    m_notifications.post(Notifications::varnokFocusSearch);
}

bool DeckKeyRouter::route(quint16 keyCode, quint32 modifiers, const QString& characters, bool editingText)
{
    if (keyCode == KeyCodes::escape) {
        if (!m_deck.filter().searchText.isEmpty()) {
            m_deck.setSearchText(QString());
        } else if (m_actions.hide) {
            m_actions.hide();
        }
        return true;
    }
    if (editingText) {
        return false;
    }
    if (modifiers & KeyCodes::commandMask) {
        if (keyCode == KeyCodes::p) {
            m_notifications.post(Notifications::varnokTogglePin);
            return true;
        }
        if (const auto digit = KeyCodes::quickPasteDigit(keyCode)) {
            m_notifications.post(Notifications::varnokQuickPaste, *digit);
            return true;
        }
    }
    switch (keyCode) {
    case KeyCodes::leftArrow:
        m_notifications.post(Notifications::varnokNavigateLeft);
        return true;
    case KeyCodes::rightArrow:
        m_notifications.post(Notifications::varnokNavigateRight);
        return true;
    case KeyCodes::returnKey:
        m_notifications.post((modifiers & KeyCodes::shiftMask) ? Notifications::varnokPastePlain
                                                               : Notifications::varnokPasteFormatted);
        return true;
    case KeyCodes::deleteKey: {
        const QString text = m_deck.filter().searchText;
        if (text.isEmpty()) {
            m_notifications.post(Notifications::varnokDeleteSelected);
        } else {
            m_deck.setSearchText(withoutLastCharacter(text));
            focusSearch();
        }
        return true;
    }
    default:
        break;
    }
    if (!isTypedText(characters) || (modifiers & (KeyCodes::commandMask | KeyCodes::controlMask))) {
        return false;
    }
    m_deck.setSearchText(m_deck.filter().searchText + characters);
    focusSearch();
    return true;
}

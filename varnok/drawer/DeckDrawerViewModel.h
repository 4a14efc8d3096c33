#pragma once

#include "deck/DeckFilter.h"
#include "deck/DeckListModel.h"
#include "model/DeckItem.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppSettings;
class PayloadReader;
class DeckCacheManager;
class QTimer;
class NotificationCenter;
class Pinboard;

// What the drawer does, apart from how it looks: the selection, the keyboard map, pasting and deleting
// clips, the board editor, the content state and the translation of wheel scrolling.
class DeckDrawerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application for each showing of the drawer")

    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(int count READ count NOTIFY itemsChanged)
    Q_PROPERTY(QAbstractItemModel* cards READ cards CONSTANT)
    Q_PROPERTY(bool showingAddCardToBoard READ showingAddCardToBoard WRITE setShowingAddCardToBoard NOTIFY
                   showingAddCardToBoardChanged)
    Q_PROPERTY(QString newCardText READ newCardText WRITE setNewCardText NOTIFY newCardTextChanged)
    Q_PROPERTY(bool canAddToBoard READ canAddToBoard NOTIFY newCardTextChanged)
    Q_PROPERTY(bool isSearchFocused READ isSearchFocused WRITE setSearchFocused NOTIFY isSearchFocusedChanged)
    Q_PROPERTY(ContentState contentState READ contentState NOTIFY contentStateChanged)
    Q_PROPERTY(QString filterIdentity READ filterIdentity NOTIFY filterIdentityChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool showImagePreviews READ showImagePreviews NOTIFY showImagePreviewsChanged)
    Q_PROPERTY(QString activeBoardTitle READ activeBoardTitle NOTIFY contentStateChanged)
    Q_PROPERTY(QString activeBoardEmoji READ activeBoardEmoji NOTIFY contentStateChanged)
    // The moment every card's age is told from, so that all cards agree; moves on twice a minute.
    Q_PROPERTY(QDateTime ageReference READ ageReference NOTIFY ageReferenceChanged)
    // Older clips are still being read at start-up: searches and filters see only the newer ones.
    Q_PROPERTY(bool historyLoading READ historyLoading NOTIFY historyLoadingChanged)

public:
    enum class ContentState { Cards, NoResults, EmptyBoard, EmptyDeck };
    Q_ENUM(ContentState)

    // Everything the drawer asks of the rest of the application.
    struct Actions {
        // Pastes the clip or text into the application that was in front (or leaves it on the clipboard
        // where varnok may not type, and says so).
        std::function<void(const DeckItemPtr&, bool plainText)> paste;
        std::function<void(const QString&)> pasteText;
        std::function<void()> refreshAccessibility;
        std::function<void()> openSettings;
        std::function<void(bool immediately)> dismiss;
    };

    static constexpr double preciseHorizontalFactor = 1.8;
    static constexpr double wheelHorizontalFactor = 3.5;
    static constexpr double preciseVerticalFactor = 2.5;
    static constexpr double wheelVerticalFactor = 4;
    static constexpr double legacyVerticalFactor = 110;

    DeckDrawerViewModel(DeckCacheManager& deck, NotificationCenter& notifications, Actions actions,
                        QObject* parent = nullptr);

    const DeckItemList& items() const { return m_items; }
    DeckListModel* cards() { return &m_cards; }
    int count() const { return int(m_items.size()); }
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    bool showingAddCardToBoard() const { return m_showingAddCardToBoard; }
    void setShowingAddCardToBoard(bool showing);
    const QString& newCardText() const { return m_newCardText; }
    void setNewCardText(const QString& text);
    bool canAddToBoard() const { return !m_newCardText.trimmed().isEmpty(); }
    bool isSearchFocused() const { return m_isSearchFocused; }
    void setSearchFocused(bool focused);
    ContentState contentState() const;
    bool historyLoading() const;
    // While the drawer is on screen the cards' ages move on, twice a minute; off screen no clock of ours
    // wakes the application.
    void setOnScreen(bool onScreen);
    bool agesMoveOn() const;
    QString searchText() const;
    void setSearchText(const QString& text);
    QString activeBoardTitle() const;
    QString activeBoardEmoji() const;
    // The age line of a card: "Just now", "5m ago", "3h ago", else the day and month.
    // How old a clip is at `reference` (now, when not given): "Just now", "5m ago", "3h ago", "4 Mar".
    Q_INVOKABLE QString ageText(const QDateTime& createdAt, const QDateTime& reference = {}) const;
    QDateTime ageReference() const { return m_ageReference; }
    Q_INVOKABLE QString keyCapText(int index) const;
    // Card bodies: the syntax-coloured text and the RGB line of a colour code.
    Q_INVOKABLE QString highlighted(const QString& text, bool light) const;
    Q_INVOKABLE QString rgbLine(const QString& code) const;
    // Whether a file URL text names a local file; its path when it does.
    Q_INVOKABLE QString localFilePath(const QString& urlText) const;
    // The image source of an application's icon, empty when the desktop has none for it.
    Q_INVOKABLE QString appIconSource(const QString& identity) const;
    // The image source of the icon theme's icon for a file's type, empty when the theme has none.
    Q_INVOKABLE QString fileIconSource(const QString& path) const;
    void setAppIconLookup(std::function<bool(const QString&)> hasIcon) { m_hasAppIcon = std::move(hasIcon); }
    bool showImagePreviews() const;
    Q_INVOKABLE void showAllImages();
    void setSettings(AppSettings* settings);
    // Where payload files are read for the transforms of the card menu.
    void setPayloadReader(const PayloadReader* payloads) { m_payloads = payloads; }

    // The actions menu of the card at `index`: entries {text, action} or {separator: true} or
    // {text, submenu: [...]}; "destructive" marks Delete.
    Q_INVOKABLE QVariantList menuEntries(int index) const;
    // Runs a menu entry's action on the card at `index`.
    Q_INVOKABLE void runMenuAction(int index, const QString& action);
    QString filterIdentity() const;
    // The board the filter shows, when one is active and exists.
    std::shared_ptr<Pinboard> activeBoard() const;

    // A key press that no text field took: true when the drawer used it, false to pass it on. Key codes and
    // modifier bits are the stored ones (KeyCodes).
    bool handleKey(quint16 keyCode, quint32 modifiers, const QString& characters);

    Q_INVOKABLE void moveLeft();
    Q_INVOKABLE void moveRight();
    Q_INVOKABLE void pasteSelected(bool plainText);
    Q_INVOKABLE void quickPaste(int digit);
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void togglePinSelected();
    Q_INVOKABLE void select(int index) { setSelectedIndex(index); }
    Q_INVOKABLE void pasteAt(int index, bool plainText);
    Q_INVOKABLE void deleteAt(int index);
    Q_INVOKABLE void togglePinAt(int index);
    Q_INVOKABLE void pasteCustomText(const QString& text);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void dismiss() { run(m_actions.dismiss, false); }
    Q_INVOKABLE void openSettings() { run(m_actions.openSettings); }
    // "Add to Board": a clip on the active board from the editor's text.
    Q_INVOKABLE bool addToBoard();
    Q_INVOKABLE void cancelAddToBoard();

    void pasteItem(const DeckItemPtr& item, bool plainText);
    // Hides the drawer, then pastes the text that `make` makes on another thread.
    void pasteWhenMade(std::function<QString()> make);

    // A new clip typed for a board: everything but the id and the time it is made.
    static DeckItem::Attributes boardNote(const QString& text, const Pinboard& board);

    // How far a wheel or trackpad event moves the row to the left (negative: to the right); 0 passes it on.
    static double wheelDelta(double scrollingDeltaX, double scrollingDeltaY, double legacyDeltaY,
                             bool precise);
    // The row's new offset after a wheel delta, kept within the row.
    static double scrolledOffset(double offset, double delta, double contentWidth, double viewWidth);
    // The row's offset after a wheel or trackpad event over it (Qt's pixel deltas when `precise`, else the
    // wheel's angle in degrees); undefined when the event is not for the row.
    Q_INVOKABLE QVariant wheelScrolledOffset(double offset, double deltaX, double deltaY, bool precise,
                                             double contentWidth, double viewWidth) const;

Q_SIGNALS:
    void selectedIndexChanged();
    void ageReferenceChanged();
    void itemsChanged();
    void showingAddCardToBoardChanged();
    void newCardTextChanged();
    void isSearchFocusedChanged();
    void contentStateChanged();
    void filterIdentityChanged();
    void searchTextChanged();
    void showImagePreviewsChanged();
    void historyLoadingChanged();
    // The selected card should be centred in the row.
    void scrollToSelectedRequested(int index);

private:
    QDateTime m_ageReference;
    QTimer* m_ageTimer = nullptr;

    template <typename F, typename... Args> static void run(const F& action, Args&&... args)
    {
        if (action) {
            action(std::forward<Args>(args)...);
        }
    }
    bool isValid(int index) const { return index >= 0 && index < count(); }
    void refresh();
    void observe(const QString& name, std::function<void(const QVariant&)> handler);

    DeckCacheManager& m_deck;
    NotificationCenter& m_notifications;
    Actions m_actions;
    DeckItemList m_items;
    // The filter m_items was made with.
    DeckFilter m_shownFilter;
    DeckListModel m_cards;
    QString m_identity;
    int m_selectedIndex = 0;
    bool m_showingAddCardToBoard = false;
    QString m_newCardText;
    bool m_isSearchFocused = false;
    bool m_keepSelection = false;
    QPointer<AppSettings> m_settings;
    std::function<bool(const QString&)> m_hasAppIcon;
    const PayloadReader* m_payloads = nullptr;
};

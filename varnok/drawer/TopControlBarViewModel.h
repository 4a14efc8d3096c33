/*
 * Declares the view model behind the drawer's top bar, which QML can use but not create. It holds
 * a reference to the deck and reads the current filter from it on every property read. Two caches,
 * for the chip counts and the source-app list, are filled lazily in const getters and emptied
 * whenever the deck's items change. The new-board form's fields live here until `createBoard`
 * passes them to the deck.
 */
#pragma once

#include "deck/DeckFilter.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class DeckCacheManager;

// What the drawer's top bar shows and does: the filter menu and its label, the board chips with their
// counts, board deletion and the new-board form.
class TopControlBarViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application with the drawer")

    Q_PROPERTY(bool hasActiveFilter READ hasActiveFilter NOTIFY changed)
    Q_PROPERTY(QString filterLabel READ filterLabel NOTIFY changed)
    Q_PROPERTY(QString typeMenuTitle READ typeMenuTitle NOTIFY changed)
    Q_PROPERTY(QString appMenuTitle READ appMenuTitle NOTIFY changed)
    Q_PROPERTY(QString dateMenuTitle READ dateMenuTitle NOTIFY changed)
    Q_PROPERTY(QStringList kindNames READ kindNames CONSTANT)
    Q_PROPERTY(QStringList sourceApps READ sourceApps NOTIFY changed)
    Q_PROPERTY(QStringList dateFilters READ dateFilters CONSTANT)
    // One entry per chip: {kind: "all"|"pinned"|"board", id, label, count, active, color}.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(
        bool updateAvailable READ updateAvailable WRITE setUpdateAvailable NOTIFY updateAvailableChanged)

    Q_PROPERTY(QString newBoardTitle READ newBoardTitle WRITE setNewBoardTitle NOTIFY newBoardChanged)
    Q_PROPERTY(QString newBoardEmoji READ newBoardEmoji WRITE setNewBoardEmoji NOTIFY newBoardChanged)
    Q_PROPERTY(QString newBoardColor READ newBoardColor WRITE setNewBoardColor NOTIFY newBoardChanged)
    Q_PROPERTY(bool canCreateBoard READ canCreateBoard NOTIFY newBoardChanged)
    Q_PROPERTY(bool showingNewBoardSheet READ showingNewBoardSheet WRITE setShowingNewBoardSheet NOTIFY
                   newBoardChanged)
    Q_PROPERTY(QStringList curatedEmojis READ curatedEmojis CONSTANT)
    Q_PROPERTY(QStringList curatedColors READ curatedColors CONSTANT)

public:
    explicit TopControlBarViewModel(DeckCacheManager& deck, QObject* parent = nullptr);

    static const QStringList& curatedEmojis();
    static const QStringList& curatedColors();
    static QString capitalized(const QString& raw);

    bool hasActiveFilter() const;
    QString filterLabel() const;
    QString typeMenuTitle() const;
    QString appMenuTitle() const;
    QString dateMenuTitle() const;
    QStringList kindNames() const;
    QStringList sourceApps() const;
    QStringList dateFilters() const;
    QVariantList chips() const;
    bool updateAvailable() const { return m_updateAvailable; }
    void setUpdateAvailable(bool available);

    // Index into `kindNames`. Anything out of range clears the kind filter.
    Q_INVOKABLE void selectKind(int index);                // -1: any
    Q_INVOKABLE void selectSourceApp(const QString& name); // empty: all
    // Index into `dateFilters`. Anything out of range is ignored.
    Q_INVOKABLE void selectDateFilter(int index);
    Q_INVOKABLE void resetFilters();
    // `kind` is the chip's "kind" entry, and `id` is a board's UUID without braces or an empty
    // string.
    Q_INVOKABLE void pressChip(const QString& kind, const QString& id);
    Q_INVOKABLE void deleteBoard(const QString& id);

    const QString& newBoardTitle() const { return m_newBoardTitle; }
    void setNewBoardTitle(const QString& title);
    const QString& newBoardEmoji() const { return m_newBoardEmoji; }
    void setNewBoardEmoji(const QString& emoji);
    const QString& newBoardColor() const { return m_newBoardColor; }
    void setNewBoardColor(const QString& color);
    // True once the title has any non-space character. `createBoard` checks the same thing.
    bool canCreateBoard() const { return !m_newBoardTitle.trimmed().isEmpty(); }
    bool showingNewBoardSheet() const { return m_showingNewBoardSheet; }
    void setShowingNewBoardSheet(bool showing);
    Q_INVOKABLE bool createBoard();

Q_SIGNALS:
    // Shared by every filter and chip property, so one emit makes QML re-read all of them.
    void changed();
    // Shared by the form's fields, `canCreateBoard` and the sheet flag.
    void newBoardChanged();
    void updateAvailableChanged();

private:
    // The counts behind the chips, worked out once per change of the deck rather than per reading.
    struct Counts {
        // The number of items the deck currently holds.
        qsizetype all = 0;
        qsizetype pinned = 0;
        // Only boards that have items get an entry.
        QHash<QUuid, qsizetype> perBoard;
    };
    const Counts& counts() const;
    void deckContentsChanged();
    void deckFilterChanged();

    // A reference, so the deck has to outlive this model.
    DeckCacheManager& m_deck;
    // The filter as last shown, without its search text: typing in the search field changes nothing here.
    DeckFilter m_shownFilter;
    // Mutable so that the const getters can fill it. An empty optional means it has to be
    // recomputed.
    mutable std::optional<Counts> m_counts;
    mutable std::optional<QStringList> m_sourceApps;
    QString m_newBoardTitle;
    // The default emoji and colour are the first entries of `curatedEmojis` and `curatedColors`.
    QString m_newBoardEmoji = QStringLiteral("🔑");
    QString m_newBoardColor = QStringLiteral("#BF5AF2");
    bool m_showingNewBoardSheet = false;
    bool m_updateAvailable = false;
};

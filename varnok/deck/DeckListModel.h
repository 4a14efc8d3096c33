#pragma once

#include "model/DeckItem.h"

#include <QAbstractListModel>

// The drawer's list of clips as a model for the views, one row per clip, with named roles.
class DeckListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        KindRole,
        PreviewTextRole,
        SubtitleRole,
        SourceAppNameRole,
        SourceAppBundleIDRole,
        TintRole,
        IsPinnedRole,
        UrlTitleRole,
        UrlDomainRole,
        HeroImageRole,
        ThumbnailRole,
        PayloadFilenameRole,
        CreatedAtRole,
        BoardIDRole,
        RawTextRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the rows. A list that only gained or lost clips is told to the views as inserted and
    // removed rows near the front, so the cards shown are kept.
    void setItems(DeckItemList items);
    const DeckItemList& items() const { return m_items; }
    // A clip's attributes changed: its row is redrawn.
    void itemChanged(const DeckItemPtr& item);
    // Any row may have changed: all are redrawn.
    void allItemsChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    DeckItemList m_items;
};

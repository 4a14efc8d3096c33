#include "DeckListModel.h"

#include "model/DeckItemKind.h"

namespace {
QVariant optionalText(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}
} // namespace

void DeckListModel::setItems(DeckItemList items)
{
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

void DeckListModel::itemChanged(const DeckItemPtr& item)
{
    for (qsizetype row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row) == item) {
            const QModelIndex changed = index(int(row));
            Q_EMIT dataChanged(changed, changed);
            return;
        }
    }
}

int DeckListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant DeckListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const DeckItem& item = *m_items.at(index.row());
    switch (role) {
    case IdRole:
        return item.id().toString(QUuid::WithoutBraces);
    case KindRole:
        return item.kindRaw();
    case Qt::DisplayRole:
    case PreviewTextRole:
        return item.previewText();
    case SubtitleRole:
        return item.metadataSubtitle();
    case SourceAppNameRole:
        return item.sourceAppName();
    case SourceAppBundleIDRole:
        return item.sourceAppBundleID();
    case TintRole:
        return item.headerTintHex();
    case IsPinnedRole:
        return item.isPinned();
    case UrlTitleRole:
        return optionalText(item.urlTitle());
    case UrlDomainRole:
        return optionalText(item.urlDomain());
    case HeroImageRole:
        return optionalText(item.urlHeroImageFilename());
    case ThumbnailRole:
        return optionalText(item.thumbnailFilename());
    case PayloadFilenameRole:
        return optionalText(item.payloadFilename());
    case CreatedAtRole:
        return item.createdAt();
    case BoardIDRole:
        return item.pinboardID() ? QVariant(item.pinboardID()->toString(QUuid::WithoutBraces)) : QVariant();
    case RawTextRole:
        return optionalText(item.rawText());
    default:
        return {};
    }
}

QHash<int, QByteArray> DeckListModel::roleNames() const
{
    return {
        {IdRole, "clipId"},
        {KindRole, "kind"},
        {PreviewTextRole, "previewText"},
        {SubtitleRole, "subtitle"},
        {SourceAppNameRole, "sourceAppName"},
        {SourceAppBundleIDRole, "sourceAppBundleID"},
        {TintRole, "tint"},
        {IsPinnedRole, "isPinned"},
        {UrlTitleRole, "urlTitle"},
        {UrlDomainRole, "urlDomain"},
        {HeroImageRole, "heroImage"},
        {ThumbnailRole, "thumbnail"},
        {PayloadFilenameRole, "payloadFilename"},
        {CreatedAtRole, "createdAt"},
        {BoardIDRole, "boardId"},
        {RawTextRole, "rawText"},
    };
}

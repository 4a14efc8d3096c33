#include "DeckListModel.h"

#include "model/DeckItemKind.h"

#include <algorithm>

namespace {
QVariant optionalText(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}
} // namespace

namespace {

// Whether `part` is `whole` with some clips left out, in the same order.
bool isSubsequence(const DeckItemList& part, const DeckItemList& whole)
{
    if (part.size() > whole.size()) {
        return false;
    }
    qsizetype found = 0;
    for (qsizetype i = 0; i < whole.size() && found < part.size(); ++i) {
        if (whole.at(i) == part.at(found)) {
            ++found;
        }
    }
    return found == part.size();
}

// The rows told apart one by one; the views hold delegates only for the first ones.
constexpr qsizetype rowsTracked = 48;

} // namespace

void DeckListModel::setItems(DeckItemList items)
{
    // A search that grew or shrank by a letter leaves or adds clips without reordering them. Telling the
    // views which rows went or came keeps the cards they show instead of building every card again.
    const bool narrowing = isSubsequence(items, m_items);
    if (!narrowing && !isSubsequence(m_items, items)) {
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
        return;
    }
    qsizetype row = 0;
    while (row < rowsTracked && row < items.size()) {
        if (row < m_items.size() && m_items.at(row) == items.at(row)) {
            ++row;
        } else if (narrowing) {
            // The old rows up to the next clip that stays go.
            qsizetype end = row;
            while (m_items.at(end) != items.at(row)) {
                ++end;
            }
            beginRemoveRows({}, int(row), int(end - 1));
            m_items.remove(row, end - row);
            endRemoveRows();
        } else {
            // The new clips up to the next one that was already there come.
            qsizetype end = row;
            while (end < items.size() && (row >= m_items.size() || items.at(end) != m_items.at(row))) {
                ++end;
            }
            beginInsertRows({}, int(row), int(end - 1));
            m_items.insert(row, end - row, DeckItemPtr());
            std::copy(items.cbegin() + row, items.cbegin() + end, m_items.begin() + row);
            endInsertRows();
        }
    }
    // Past the tracked rows the rest is replaced in two steps, unless it is already the same.
    if (std::equal(m_items.cbegin() + row, m_items.cend(), items.cbegin() + row, items.cend())) {
        return;
    }
    if (m_items.size() > row) {
        beginRemoveRows({}, int(row), int(m_items.size() - 1));
        m_items.resize(row);
        endRemoveRows();
    }
    if (items.size() > row) {
        beginInsertRows({}, int(row), int(items.size() - 1));
        m_items.append(items.mid(row));
        endInsertRows();
    }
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

void DeckListModel::allItemsChanged()
{
    if (!m_items.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1));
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

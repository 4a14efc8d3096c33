// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppChooserDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The item roles: the path is what the dialog hands back when a row is accepted, and the identity
// is matched by the search and shown as the tooltip.
constexpr int pathRole = Qt::UserRole;
constexpr int idRole = Qt::UserRole + 1;

// An empty icon name gets the generic executable icon, an absolute path is loaded as a file, and
// any other name is looked up in the icon theme, which falls back to the generic icon when the
// theme lacks it.
QIcon iconFor(const QString& icon)
{
    if (icon.isEmpty()) {
        return QIcon::fromTheme(QStringLiteral("application-x-executable"));
    }
    if (QFileInfo(icon).isAbsolute()) {
        return QIcon(icon);
    }
    return QIcon::fromTheme(icon, QIcon::fromTheme(QStringLiteral("application-x-executable")));
}
} // namespace

AppChooserDialog::AppChooserDialog(QList<DetectedApp> apps,
                                   std::function<std::optional<QString>()> chooseFile, QWidget* parent)
    : QDialog(parent)
    , m_apps(std::move(apps))
    , m_chooseFile(std::move(chooseFile))
{
    setWindowTitle(QStringLiteral("Add App"));
    resize(420, 480);
    auto* layout = new QVBoxLayout(this);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("Search applications"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    m_list = new QListWidget(this);
    m_list->setIconSize(QSize(24, 24));
    m_list->setUniformItemSizes(true);
    // Each row carries its own path and identity, so accepting reads them from the item itself;
    // filtering only hides rows and never removes them, so the rows keep the order of m_apps.
    for (const DetectedApp& app : std::as_const(m_apps)) {
        auto* item = new QListWidgetItem(iconFor(app.icon), app.name, m_list);
        item->setData(pathRole, app.path);
        item->setData(idRole, app.bundleID);
        // Two applications of one name are told apart by their identities.
        item->setToolTip(app.bundleID);
    }
    layout->addWidget(m_list);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* other = buttons->addButton(otherText, QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Being the default button, it also answers Enter in the search field, which then accepts the
    // current row.
    m_accept = buttons->addButton(acceptText, QDialogButtonBox::AcceptRole);
    m_accept->setDefault(true);
    layout->addWidget(buttons);

    connect(m_search, &QLineEdit::textChanged, this, &AppChooserDialog::filter);
    connect(m_list, &QListWidget::itemActivated, this, &AppChooserDialog::acceptCurrent);
    // The accept button follows the current row: it is disabled while no row is current or the
    // current one is hidden.
    connect(m_list, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { m_accept->setEnabled(current && !current->isHidden()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_accept, &QPushButton::clicked, this, &AppChooserDialog::acceptCurrent);
    // The dialog closes only when a chooser exists and returns a path; a cancelled file chooser
    // leaves this dialog open with its search and selection as they were.
    connect(other, &QPushButton::clicked, this, [this] {
        if (const auto path = m_chooseFile ? m_chooseFile() : std::nullopt) {
            m_chosen = *path;
            accept();
        }
    });
    // Arrows in the search field move through the list, as in a launcher.
    m_search->installEventFilter(this);
    // Filtering with no text shows every row and makes the first one current, so the accept button
    // starts enabled; with no applications it starts disabled.
    filter({});
    m_search->setFocus();
}

bool AppChooserDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only the arrow and page keys go to the list; returning true keeps the search field from also
    // handling them, while every other key still types into the field.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            QCoreApplication::sendEvent(m_list, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AppChooserDialog::filter(const QString& text)
{
    // A row matches when the trimmed text is empty or appears, ignoring case, in its name or its
    // identity: "fox" shows a row named "Firefox".
    const QString needle = text.trimmed();
    QListWidgetItem* first = nullptr;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        const bool shown = needle.isEmpty() || item->text().contains(needle, Qt::CaseInsensitive) ||
                           item->data(idRole).toString().contains(needle, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && !first) {
            first = item;
        }
    }
    // A current row that is still visible stays current; otherwise the first visible row becomes
    // current, or none at all when nothing matches.
    QListWidgetItem* current = m_list->currentItem();
    if (!current || current->isHidden()) {
        m_list->setCurrentItem(first);
    }
    // Set here as well because when the current row does not change no currentItemChanged arrives
    // to update the button.
    m_accept->setEnabled(m_list->currentItem() && !m_list->currentItem()->isHidden());
}

void AppChooserDialog::acceptCurrent()
{
    // Reached both by activating a row and by the accept button; a hidden or missing current row
    // is ignored, so the dialog stays open.
    QListWidgetItem* item = m_list->currentItem();
    if (!item || item->isHidden()) {
        return;
    }
    m_chosen = item->data(pathRole).toString();
    accept();
}

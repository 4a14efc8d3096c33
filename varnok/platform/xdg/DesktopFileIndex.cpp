#include "DesktopFileIndex.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

DesktopFileIndex::DesktopFileIndex(QStringList folders)
    : m_folders(std::move(folders))
{
    rescan();
}

QStringList DesktopFileIndex::defaultFolders()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

std::optional<DesktopFileIndex::Entry> DesktopFileIndex::parse(const QString& path, const QString& id)
{
    QFile file(path);
    if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QString language = QLocale().name();                  // e.g. de_DE
    const QString shortLanguage = language.section(u'_', 0, 0); // de
    Entry entry{id, {}, {}, {}, path};
    QString localizedName;
    int localizedRank = 0;
    bool inMainGroup = false;
    bool hidden = false;
    QString type;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) {
            continue;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Name")) {
            entry.name = value;
        } else if (key == QStringLiteral("Name[%1]").arg(language) && localizedRank < 2) {
            localizedName = value;
            localizedRank = 2;
        } else if (key == QStringLiteral("Name[%1]").arg(shortLanguage) && localizedRank < 1) {
            localizedName = value;
            localizedRank = 1;
        } else if (key == QLatin1String("Icon")) {
            entry.icon = value;
        } else if (key == QLatin1String("StartupWMClass")) {
            entry.startupWmClass = value;
        } else if (key == QLatin1String("Hidden")) {
            hidden = value == QLatin1String("true");
        } else if (key == QLatin1String("Type")) {
            type = value;
        } else if (key == QLatin1String("NoDisplay")) {
            entry.noDisplay = value == QLatin1String("true");
        }
    }
    if (hidden || (!type.isEmpty() && type != QLatin1String("Application"))) {
        return std::nullopt;
    }
    if (!localizedName.isEmpty()) {
        entry.name = localizedName;
    }
    return entry;
}

void DesktopFileIndex::rescan()
{
    m_byId.clear();
    m_byIdLower.clear();
    m_byLastSegment.clear();
    m_byWmClass.clear();
    for (const QString& folder : std::as_const(m_folders)) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The id is the path below the folder with '/' turned into '-', without the suffix.
            QString id = path.mid(folder.size() + 1);
            id.chop(int(sizeof(".desktop") - 1));
            id.replace(u'/', u'-');
            if (m_byId.contains(id)) {
                continue;
            }
            const auto entry = parse(path, id);
            if (!entry) {
                // A hidden entry in the user's folder masks the system's one of the same id.
                m_byId.insert(id, Entry{});
                continue;
            }
            m_byId.insert(id, *entry);
            m_byIdLower.insert(id.toLower(), id);
            m_byLastSegment.insert(id.section(u'.', -1).toLower(), id);
            if (!entry->startupWmClass.isEmpty() && !m_byWmClass.contains(entry->startupWmClass)) {
                m_byWmClass.insert(entry->startupWmClass, id);
            }
        }
    }
}

std::optional<DesktopFileIndex::Entry> DesktopFileIndex::byId(const QString& id) const
{
    const auto it = m_byId.constFind(id);
    if (it == m_byId.cend() || it->id.isEmpty()) {
        return std::nullopt;
    }
    return *it;
}

std::optional<DesktopFileIndex::Entry> DesktopFileIndex::forWindow(const QString& id, const QString& instance,
                                                                   const QString& windowClass)
{
    const auto lookup = [&]() -> std::optional<Entry> {
        if (!id.isEmpty()) {
            if (auto entry = byId(id)) {
                return entry;
            }
        }
        return byWindowClass(instance, windowClass);
    };
    auto entry = lookup();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (!entry && now - m_lastRescan > 60) {
        m_lastRescan = now;
        rescan();
        entry = lookup();
    }
    return entry;
}

std::optional<DesktopFileIndex::Entry> DesktopFileIndex::byWindowClass(const QString& instance,
                                                                       const QString& windowClass) const
{
    for (const QString& key : {windowClass, instance}) {
        if (!key.isEmpty()) {
            if (const auto it = m_byWmClass.constFind(key); it != m_byWmClass.cend()) {
                return byId(*it);
            }
        }
    }
    for (const QString& key : {windowClass, instance}) {
        if (!key.isEmpty()) {
            if (const auto it = m_byIdLower.constFind(key.toLower()); it != m_byIdLower.cend()) {
                return byId(*it);
            }
        }
    }
    for (const QString& key : {windowClass, instance}) {
        if (!key.isEmpty()) {
            if (const auto it = m_byLastSegment.constFind(key.toLower()); it != m_byLastSegment.cend()) {
                return byId(*it);
            }
        }
    }
    return std::nullopt;
}

#include "ArchiveUpdateInstaller.h"

#include <QHash>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <optional>

namespace {

struct ReadArchive {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteArchive {
    void operator()(archive* a) const { archive_write_free(a); }
};

// A path inside the archive as a clean relative path, or nothing when it is absolute or climbs out.
std::optional<QString> relativeInside(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/')) {
        return std::nullopt;
    }
    QStringList kept;
    for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("..")) {
            return std::nullopt;
        }
        if (piece != QLatin1String(".")) {
            kept.append(piece);
        }
    }
    if (kept.isEmpty()) {
        return QString(); // the archive's own top folder
    }
    return kept.join(u'/');
}

// Where a path inside the archive leads once the links extracted before it are followed (each link's
// target seen from the link's folder), as a clean relative path; nothing when any step leaves the archive.
// Lexical checks alone pass chains such as `e -> r/..` after `r -> ..`, each one climbing a little further.
std::optional<QString> resolvedInside(const QString& path, const QHash<QString, QString>& links,
                                      int depth = 0)
{
    if (depth > 40) {
        return std::nullopt; // a loop of links
    }
    QStringList done;
    for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == QLatin1String(".")) {
            continue;
        }
        if (piece == QLatin1String("..")) {
            if (done.isEmpty()) {
                return std::nullopt;
            }
            done.removeLast();
            continue;
        }
        done.append(piece);
        const auto link = links.constFind(done.join(u'/'));
        if (link == links.cend()) {
            continue;
        }
        done.removeLast();
        const auto target = resolvedInside(done.join(u'/') + u'/' + *link, links, depth + 1);
        if (!target) {
            return std::nullopt;
        }
        done = target->isEmpty() ? QStringList() : target->split(u'/');
    }
    return done.join(u'/');
}

QString entryText(const char* utf8, const char* raw)
{
    return utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(raw ? raw : "");
}

bool fail(QString* error, const QString& message)
{
    if (error) {
        *error = message;
    }
    return false;
}

} // namespace

ArchiveUpdateInstaller::ArchiveUpdateInstaller(Launcher launcher)
    : m_launcher(std::move(launcher))
{
    if (!m_launcher) {
        m_launcher = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
    }
}

QString ArchiveUpdateInstaller::executableIn(const QString& bundlePath)
{
    return QDir(bundlePath).filePath(QStringLiteral("bin/varnok"));
}

bool ArchiveUpdateInstaller::attach(const QString& imagePath, const QString& mountFolder, QString* error)
{
    if (!QDir().mkpath(mountFolder)) {
        return fail(error, QStringLiteral("Cannot create %1.").arg(mountFolder));
    }
    // Entries are written under the folder's real path, so no link in the path can redirect them.
    const QString root = QFileInfo(mountFolder).canonicalFilePath();
    if (root.isEmpty()) {
        return fail(error, QStringLiteral("Cannot open %1.").arg(mountFolder));
    }

    const std::unique_ptr<archive, ReadArchive> in(archive_read_new());
    archive_read_support_filter_all(in.get());
    archive_read_support_format_tar(in.get());
    if (archive_read_open_filename(in.get(), QFile::encodeName(imagePath).constData(), 64 * 1024) !=
        ARCHIVE_OK) {
        return fail(error, QString::fromLocal8Bit(archive_error_string(in.get())));
    }
    const std::unique_ptr<archive, WriteArchive> out(archive_write_disk_new());
    // Absolute entry paths are refused below, before the folder is put in front of every path.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_TIME);

    archive_entry* entry = nullptr;
    QHash<QString, QString> links; // each link extracted so far, by its place, with its target
    while (true) {
        const int next = archive_read_next_header(in.get(), &entry);
        if (next == ARCHIVE_EOF) {
            break;
        }
        if (next < ARCHIVE_WARN) {
            return fail(error, QString::fromLocal8Bit(archive_error_string(in.get())));
        }
        const QString name = entryText(archive_entry_pathname_utf8(entry), archive_entry_pathname(entry));
        const auto relative = relativeInside(name);
        if (!relative) {
            return fail(error, QStringLiteral("The update contains a path outside its folder: %1").arg(name));
        }
        const auto type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) {
            return fail(error, QStringLiteral("The update contains a special file: %1").arg(name));
        }
        if (const char* hardlink = archive_entry_hardlink(entry)) {
            const auto target = relativeInside(entryText(archive_entry_hardlink_utf8(entry), hardlink));
            if (!target || target->isEmpty()) {
                return fail(error, QStringLiteral("The update links outside its folder: %1").arg(name));
            }
            archive_entry_set_hardlink_utf8(entry, (root + u'/' + *target).toUtf8().constData());
        }
        if (type == AE_IFLNK) {
            // A link may only point at something inside the update, seen from where the link sits.
            const QString target = entryText(archive_entry_symlink_utf8(entry), archive_entry_symlink(entry));
            const QString folder = QFileInfo(*relative).path();
            if (target.isEmpty() || target.startsWith(u'/') ||
                !relativeInside(QDir::cleanPath(folder + u'/' + target)) ||
                !resolvedInside(folder + u'/' + target, links)) {
                return fail(error, QStringLiteral("The update links outside its folder: %1").arg(name));
            }
            links.insert(*relative, target);
        }
        if (type != AE_IFLNK) {
            // Readable and writable by the user, never setuid, setgid or writable by others.
            archive_entry_set_perm(entry, (archive_entry_perm(entry) & 0755) | 0600);
        }
        archive_entry_set_pathname_utf8(
            entry, (relative->isEmpty() ? root : root + u'/' + *relative).toUtf8().constData());

        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            return fail(error, QString::fromLocal8Bit(archive_error_string(out.get())));
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        while (true) {
            const int read = archive_read_data_block(in.get(), &block, &size, &offset);
            if (read == ARCHIVE_EOF) {
                break;
            }
            if (read < ARCHIVE_WARN) {
                return fail(error, QString::fromLocal8Bit(archive_error_string(in.get())));
            }
            if (archive_write_data_block(out.get(), block, size, offset) < ARCHIVE_WARN) {
                return fail(error, QString::fromLocal8Bit(archive_error_string(out.get())));
            }
        }
        if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN) {
            return fail(error, QString::fromLocal8Bit(archive_error_string(out.get())));
        }
    }
    if (archive_write_close(out.get()) < ARCHIVE_WARN) {
        return fail(error, QString::fromLocal8Bit(archive_error_string(out.get())));
    }
    return true;
}

void ArchiveUpdateInstaller::detach(const QString& mountFolder)
{
    QDir(mountFolder).removeRecursively();
}

bool ArchiveUpdateInstaller::relaunch(const QString& bundlePath)
{
    // The path travels as an argument of the shell, never as part of its command text.
    return m_launcher(QStringLiteral("/bin/sh"),
                      {QStringLiteral("-c"), QStringLiteral("sleep 0.6 && exec \"$1\""), QStringLiteral("sh"),
                       executableIn(bundlePath)});
}

/*
 * Plays named WAV files from a folder through a libcanberra context. The context is created only
 * when hasSoundOutput finds a sound server or an ALSA sound card; otherwise, or when creation
 * fails, play returns at once.
 */
#include "CanberraSoundOutput.h"

#include "core/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <canberra.h>

CanberraSoundOutput::CanberraSoundOutput(QString folder)
    : m_folder(std::move(folder))
{
    // Checked before the context exists, so on a machine without sound the library never starts.
    if (!hasSoundOutput(qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/proc/asound/cards"),
                        qEnvironmentVariable("PULSE_SERVER"))) {
        qCInfo(lcPlatform) << "sounds are off: no sound server and no sound card";
        return;
    }
    // On failure the context stays null and every play does nothing.
    if (ca_context_create(&m_context) != CA_SUCCESS) {
        m_context = nullptr;
        return;
    }
    ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "varnok", CA_PROP_APPLICATION_ID, "varnok",
                            nullptr);
}

CanberraSoundOutput::~CanberraSoundOutput()
{
    if (m_context) {
        ca_context_destroy(m_context);
    }
}

bool CanberraSoundOutput::hasSoundOutput(const QString& runtimeDir, const QString& cardsFile,
                                         const QString& pulseServer)
{
    // A named PULSE_SERVER counts without checking that it answers.
    if (!pulseServer.isEmpty()) {
        return true;
    }
    if (!runtimeDir.isEmpty()) {
        const QDir runtime(runtimeDir);
        // The server sockets are looked for as files in the runtime folder.
        if (QFileInfo::exists(runtime.filePath(QStringLiteral("pulse/native"))) ||
            QFileInfo::exists(runtime.filePath(QStringLiteral("pipewire-0")))) {
            return true;
        }
    }
    // ALSA lists each card as " N [id             ]: driver - name", or says "--- no soundcards ---".
    QFile cards(cardsFile);
    // An unreadable cards file counts as no card.
    if (!cards.open(QIODevice::ReadOnly)) {
        return false;
    }
    // A line such as " 0 [PCH ]: HDA-Intel - ..." matches; "--- no soundcards ---" does not.
    static const QRegularExpression card(QStringLiteral("^\\s*\\d+\\s*\\["));
    while (!cards.atEnd()) {
        if (card.match(QString::fromUtf8(cards.readLine())).hasMatch()) {
            return true;
        }
    }
    return false;
}

QString CanberraSoundOutput::defaultFolder()
{
    // Relative to the program's folder: /opt/x/bin gives /opt/x/share/varnok/sounds.
    return QDir(QCoreApplication::applicationDirPath())
        .absoluteFilePath(QStringLiteral("../share/varnok/sounds"));
}

void CanberraSoundOutput::play(const QString& name)
{
    const QString path = QDir(m_folder).filePath(name + QStringLiteral(".wav"));
    // The file is checked here, so an unknown name is silently ignored.
    if (!m_context || !QFileInfo::exists(path)) {
        return;
    }
    // Played asynchronously at the file's own volume; a busy or missing device only returns an error code.
    ca_context_play(m_context, 0, CA_PROP_MEDIA_FILENAME, QFile::encodeName(path).constData(),
                    CA_PROP_EVENT_DESCRIPTION, name.toUtf8().constData(), CA_PROP_MEDIA_ROLE, "event",
                    nullptr);
}

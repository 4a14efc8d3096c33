#include "CanberraSoundOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <canberra.h>

CanberraSoundOutput::CanberraSoundOutput(QString folder)
    : m_folder(std::move(folder))
{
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

QString CanberraSoundOutput::defaultFolder()
{
    return QDir(QCoreApplication::applicationDirPath())
        .absoluteFilePath(QStringLiteral("../share/varnok/sounds"));
}

void CanberraSoundOutput::play(const QString& name)
{
    const QString path = QDir(m_folder).filePath(name + QStringLiteral(".wav"));
    if (!m_context || !QFileInfo::exists(path)) {
        return;
    }
    // Played asynchronously at the file's own volume; a busy or missing device only returns an error code.
    ca_context_play(m_context, 0, CA_PROP_MEDIA_FILENAME, QFile::encodeName(path).constData(),
                    CA_PROP_EVENT_DESCRIPTION, name.toUtf8().constData(), CA_PROP_MEDIA_ROLE, "event",
                    nullptr);
}

#include "ShortcutRecorder.h"

#include "keys/KeyCodes.h"
#include "settings/AppSettings.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QVariantMap>

namespace {

constexpr quint32 shortcutModifiers =
    KeyCodes::shiftMask | KeyCodes::controlMask | KeyCodes::optionMask | KeyCodes::commandMask;

// Keys that only change the others. On X11 they arrive as key presses of their own; they are never a
// shortcut's key, the recording waits for the key they go with.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

} // namespace

ShortcutRecorder::ShortcutRecorder(AppSettings& settings, std::function<void()> playCopySound,
                                   QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_playCopySound(std::move(playCopySound))
{
    connect(&m_settings, &AppSettings::drawerShortcutKeyCodeChanged, this, &ShortcutRecorder::keycapsChanged);
    connect(&m_settings, &AppSettings::drawerShortcutModifiersChanged, this,
            &ShortcutRecorder::keycapsChanged);
}

ShortcutRecorder::~ShortcutRecorder()
{
    stopRecording();
}

void ShortcutRecorder::copyDesktopCommand() const
{
    QGuiApplication::clipboard()->setText(m_desktopCommand);
}

QVariantList ShortcutRecorder::keycaps() const
{
    QVariantList caps;
    for (const QString& name : KeyCodes::modifierNames(quint32(m_settings.drawerShortcutModifiers()))) {
        caps << QVariantMap{{QStringLiteral("name"), name}};
    }
    caps << QVariantMap{{QStringLiteral("name"), KeyCodes::keyName(m_settings.drawerShortcutKeyCode())}};
    return caps;
}

void ShortcutRecorder::startRecording()
{
    if (m_recording) {
        return;
    }
    m_recording = true;
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
        m_monitoring = true;
    }
    Q_EMIT isRecordingChanged();
}

void ShortcutRecorder::stopRecording()
{
    const bool was = m_recording;
    m_recording = false;
    if (m_monitoring) {
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->removeEventFilter(this);
        }
        m_monitoring = false;
    }
    if (was) {
        Q_EMIT isRecordingChanged();
    }
}

void ShortcutRecorder::toggleRecording()
{
    if (m_recording) {
        stopRecording();
    } else {
        startRecording();
    }
}

bool ShortcutRecorder::handleKeyPress(quint16 keyCode, quint32 modifiers)
{
    if (!m_recording) {
        return false;
    }
    if (keyCode == KeyCodes::escape) {
        stopRecording();
        return true;
    }
    const quint32 kept = modifiers & shortcutModifiers;
    if (kept == 0) {
        return true; // a key without a modifier is never a shortcut
    }
    m_settings.setDrawerShortcutKeyCode(keyCode);
    m_settings.setDrawerShortcutModifiers(kept);
    if (m_playCopySound) {
        m_playCopySound();
    }
    stopRecording();
    return true;
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_recording) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // No shortcut of the application (Escape closing the window, Ctrl+Q) fires while recording.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isModifierKey(key->key())) {
            return true;
        }
        // With Shift held the event names the shifted symbol ("!" for 1, "+" for =, Backtab for Tab), which
        // has no key code or another key's: then the physical key counts. Letters keep the layout's meaning,
        // so that the key labelled A is A on every layout.
        const int qtKey = key->key();
        const bool letter = qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z;
        const bool shiftedSymbol =
            (key->modifiers() & Qt::ShiftModifier) && !letter && !(key->modifiers() & Qt::KeypadModifier);
        std::optional<quint16> code = KeyCodes::keyCode(qtKey);
        if (!code || shiftedSymbol) {
            if (const auto physical = KeyCodes::keyCodeForScanCode(key->nativeScanCode())) {
                code = physical;
            }
        }
        if (!code) {
            return true; // a key varnok has no code for cannot be stored; keep waiting
        }
        return handleKeyPress(*code, KeyCodes::modifierMask(key->modifiers()));
    }
    case QEvent::KeyRelease:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppSettings;

// The drawer shortcut as the Shortcuts tab shows it, and its recorder: while recording, every key press
// of the application goes here first; the first key pressed with Shift, Control, Option or Command becomes
// the new shortcut, Escape cancels, anything else is swallowed and the recording goes on.
class ShortcutRecorder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application with the settings window")

    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    // The key caps of the stored shortcut: one per modifier that is set, then the key; each {name}.
    Q_PROPERTY(QVariantList keycaps READ keycaps NOTIFY keycapsChanged)
    // On a desktop where varnok cannot take a key itself (a Wayland compositor without the shortcuts
    // portal): the command to bind to a key in the desktop's own settings, in place of the recorder. Empty
    // where varnok takes the key.
    Q_PROPERTY(QString desktopCommand READ desktopCommand CONSTANT)

public:
    ShortcutRecorder(AppSettings& settings, std::function<void()> playCopySound, QObject* parent = nullptr);
    ~ShortcutRecorder() override;

    bool isRecording() const { return m_recording; }
    QVariantList keycaps() const;

    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void toggleRecording();

    QString desktopCommand() const { return m_desktopCommand; }
    void setDesktopCommand(QString command) { m_desktopCommand = std::move(command); }
    // Puts the command on the clipboard.
    Q_INVOKABLE void copyDesktopCommand() const;

    // One key press (stored key code and modifier bits) while recording; true when it was used up.
    bool handleKeyPress(quint16 keyCode, quint32 modifiers);
    // Whether the key monitor is installed: exactly while recording.
    bool isMonitoring() const { return m_monitoring; }

Q_SIGNALS:
    void isRecordingChanged();
    void keycapsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppSettings& m_settings;
    std::function<void()> m_playCopySound;
    bool m_recording = false;
    bool m_monitoring = false;
    QString m_desktopCommand;
};

#pragma once

#include "model/DeckItem.h"
#include "platform/KeySynthesizer.h"
#include "platform/Pasteboard.h"
#include "platform/RunningApplication.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

class AppStatisticsManager;
class PayloadReader;
class Workspace;

// Puts a clip back on the clipboard, gives the focus back to the application that was in front and types
// the paste keystroke into it. Tells the pasteboard monitor which clipboard change was its own.
class AutoPaster : public QObject {
    Q_OBJECT
public:
    static inline const QString internalPasteboardType = QStringLiteral("com.varnok.internal-paste");
    static constexpr std::chrono::milliseconds pasteGuard{400};
    static constexpr std::chrono::milliseconds keystrokeDelay{180};
    static constexpr std::chrono::milliseconds keyInterval{15};

    AutoPaster(Pasteboard& pasteboard, Workspace& workspace, KeySynthesizer& keys,
               const PayloadReader& payloads, AppStatisticsManager& statistics, QObject* parent = nullptr);
    ~AutoPaster() override;

    // The application to paste into when the caller names none.
    void setPreviousAppSource(std::function<std::optional<RunningApplication>()> source)
    {
        m_previousApp = std::move(source);
    }
    // Steps this application back when there is nobody to give the focus to.
    void setHideApplication(std::function<void()> hide) { m_hideApplication = std::move(hide); }
    void setPasteSound(std::function<void()> play) { m_playPasteSound = std::move(play); }

    void pasteItem(const DeckItem& item, bool plainTextOnly,
                   const std::optional<RunningApplication>& previousApp = std::nullopt);
    void pasteCustomString(const QString& text,
                           const std::optional<RunningApplication>& previousApp = std::nullopt);
    // Types the paste keystroke into whatever has the focus.
    void synthesizeCmdV();
    // Puts content on the clipboard as this application's own, without pasting it anywhere.
    void writeOwnContent(const PasteboardContent& content);

    qint64 lastPastedChangeCount() const { return m_lastPastedChangeCount; }
    bool isPasting() const { return m_isPasting; }

    // What pasting a clip puts on the clipboard.
    static PasteboardContent contentFor(const DeckItem& item, bool plainTextOnly,
                                        const PayloadReader& payloads);
    // The keys of the paste chord: Control+V, or Control+Shift+V for terminal emulators.
    static QList<SyntheticKey> pasteKeySequence(bool terminal);
    static bool isTerminalEmulator(const QString& bundleIdentifier);

private:
    void paste(const PasteboardContent& content, const std::optional<RunningApplication>& target);

    Pasteboard& m_pasteboard;
    Workspace& m_workspace;
    KeySynthesizer& m_keys;
    const PayloadReader& m_payloads;
    AppStatisticsManager& m_statistics;
    std::function<std::optional<RunningApplication>()> m_previousApp;
    std::function<void()> m_hideApplication;
    std::function<void()> m_playPasteSound;
    qint64 m_lastPastedChangeCount = -1;
    bool m_isPasting = false;
};

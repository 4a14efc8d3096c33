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

// The one way a clip is pasted, from the drawer, the command line and the bus alike: it goes on the
// clipboard as varnok's own, the focus goes back to the application that was in front and the paste keys
// are typed into it. Where varnok may not type, the clip stays on the clipboard and the user is told to
// paste it. Also the one way a clip goes on the clipboard without a paste. Tells the pasteboard monitor
// which clipboard change was its own.
class AutoPaster : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pasteGuard{400};
    static constexpr std::chrono::milliseconds keystrokeDelay{180};
    static constexpr std::chrono::milliseconds keyInterval{15};
    // Between a paste that could not be typed and the notice that says so (the drawer is gone by then).
    static constexpr std::chrono::milliseconds cannotTypeNoticeDelay{100};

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
    // Whether varnok may type into other applications now; typing is assumed when nobody tells.
    void setTypingAllowed(std::function<bool()> allowed) { m_typingAllowed = std::move(allowed); }
    // Tells the user that the paste is on the clipboard for them to paste.
    void setCannotTypeNotice(std::function<void()> notice) { m_cannotTypeNotice = std::move(notice); }

    void pasteItem(const DeckItem& item, bool plainTextOnly,
                   const std::optional<RunningApplication>& previousApp = std::nullopt);
    void pasteCustomString(const QString& text,
                           const std::optional<RunningApplication>& previousApp = std::nullopt);
    // Types the paste keystroke into whatever has the focus.
    void synthesizeCmdV();
    // Puts a clip, or any content, on the clipboard as this application's own, without pasting it anywhere.
    void copyItem(const DeckItem& item, bool plainTextOnly);
    void writeOwnContent(const PasteboardContent& content);

    qint64 lastPastedChangeCount() const { return m_lastPastedChangeCount; }
    bool isPasting() const { return m_isPasting; }

    // What pasting a clip puts on the clipboard.
    static PasteboardContent contentFor(const DeckItem& item, bool plainTextOnly,
                                        const PayloadReader& payloads);
    // The keys of the paste chord: Control+V, or Control+Shift+V for terminal emulators.
    static QList<SyntheticKey> pasteKeySequence(bool terminal);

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
    std::function<bool()> m_typingAllowed;
    std::function<void()> m_cannotTypeNotice;
    qint64 m_lastPastedChangeCount = -1;
    bool m_isPasting = false;
};

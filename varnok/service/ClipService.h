#pragma once

#include "model/DeckItem.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class AutoPaster;
class DeckCacheManager;
class HistoryReader;
class ImagePayloadBuilder;
class TextPayloadBuilder;
class Workspace;

// varnok on the session bus: the object that scripts, desktop shortcuts and `varnok <command>` talk to.
// Its interface is described in docs/app.varnok.Varnok1.xml. Every method is answered on the main thread;
// a bad argument gets an org.freedesktop.DBus.Error.InvalidArgs error with a message that says why.
class ClipService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.varnok.Varnok1")
public:
    static inline const QString serviceName = QStringLiteral("app.varnok.Varnok");
    static inline const QString objectPath = QStringLiteral("/app/varnok/Varnok");
    static inline const QString interfaceName = QStringLiteral("app.varnok.Varnok1");
    // The error of a clip reference that names no clip.
    static inline const QString noSuchClipError = QStringLiteral("app.varnok.Varnok1.Error.NoSuchClip");
    // The application a clip added through the bus comes from.
    static inline const QString sourceID = QStringLiteral("varnok-command-line");
    static constexpr int maxListCount = 100000;
    // The largest picture file `AddImage` reads; what it becomes is bounded by the capture's own limit.
    static constexpr qint64 maxImageFileBytes = 64 * 1024 * 1024;

    // What the application does for the service.
    struct Actions {
        std::function<void()> show;
        std::function<void()> hide;
        std::function<void()> toggle;
        std::function<void()> quit;
        // Opens the settings window, on the tab of that title when one is given.
        std::function<void(const QString& tab)> openSettings;
    };

    // What the service works with.
    struct Parts {
        DeckCacheManager& deck;
        HistoryReader& history;
        TextPayloadBuilder& text;
        ImagePayloadBuilder& images;
        AutoPaster& paster;
        Workspace& workspace;
    };

    ClipService(Parts parts, Actions actions, QObject* parent = nullptr);

    // Puts this object on `bus` and takes the service name. False when the bus is not there or another
    // process holds the name.
    bool registerOn(QDBusConnection bus);

    // One clip as `List` describes it.
    static QJsonObject describe(const DeckItem& item, const QDateTime& now);

public Q_SLOTS:
    void Show();
    void Hide();
    void Toggle();
    // Adds a text as if it had been copied: the same de-duplication, classification and store.
    void AddText(const QString& text);
    // A file or folder (an absolute path) as if it had been copied in a file manager.
    void AddFile(const QString& path);
    // A picture file (an absolute path) or a picture's bytes, as if the picture had been copied. The reply
    // comes once the picture has been read; one that cannot be read gets InvalidArgs.
    void AddImage(const QString& path);
    void AddImageData(const QByteArray& bytes);
    // The newest `count` clips (1 or more) as a JSON array.
    QString List(int count);
    // The newest `count` clips that pass the drawer's filters: containing `text` (empty: any), of `kind`
    // (empty: any; "text", "code", "link", "colour", "image", "file"), pinned only when `pinnedOnly`.
    QString Search(const QString& text, const QString& kind, bool pinnedOnly, int count);
    void Quit();
    // Opens the settings window; `tab` (a tab's title, any case, "-" for a space) chooses the tab, empty
    // leaves it as it was.
    void OpenSettings(const QString& tab);

    // A clip is named by its position in the deck (1 is the newest) or by its id.
    // Puts the clip on the clipboard without recording it again.
    void Copy(const QString& clip);
    // Pastes the clip into the application in front.
    void Paste(const QString& clip);
    void Pin(const QString& clip);
    void Unpin(const QString& clip);
    void Delete(const QString& clip);
    // Deletes every clip that is not pinned; answers how many went.
    int Clear();

Q_SIGNALS:
    // A clip entered the deck (copied, or added through the bus).
    void ClipAdded(const QString& id);
    // A clip changed: pinned, unpinned, moved to the front by being copied again, or filled in by its link.
    void ClipChanged(const QString& id);

private:
    // A call that needs the whole history, made while the older clips are still being read at start-up, is
    // answered once they are there: true when this call was put off; `answer` then runs again and gives
    // the reply (or sends an error).
    bool waitForHistory(std::function<QVariant()> answer);
    void answerWaitingCalls();
    // Sends an error to the caller being answered.
    void sendError(const QString& name, const QString& message);
    // The clip `reference` names; nothing (and the caller's error reply sent) when it names none. Nothing,
    // with the call put off, when the clip may be among those not read yet.
    DeckItemPtr resolve(const QString& reference, const std::function<QVariant()>& again);
    // Runs an action the application may have left out.
    static void run(const std::function<void()>& action);
    // Sends InvalidArgs with `message` when called from the bus; false, to return at once.
    bool refuse(const QString& message);
    bool countIsValid(int count);
    // Reads and prepares a picture in the background, then records it and answers the caller.
    void addPicture(std::function<QByteArray()> read, const QString& what);
    static QString toJson(const DeckItemList& items, int count);
    void setPinned(const QString& reference, bool pinned);

    Parts m_parts;
    Actions m_actions;
    struct WaitingCall {
        QDBusMessage message;
        QDBusConnection bus;
        std::function<QVariant()> answer;
        bool answered = false;
    };
    QList<WaitingCall> m_waiting;
    WaitingCall* m_answering = nullptr;
};

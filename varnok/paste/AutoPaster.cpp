/*
 * Turns a clip into clipboard content and pastes it. contentFor picks text, URLs, raw bytes and
 * background-converted image formats by the clip's kind. paste writes that content, notes the
 * pasteboard's change count, hands the focus to the target application or steps this one back,
 * then after keystrokeDelay types the chord chosen for whatever is in front. m_isPasting blocks
 * another paste for pasteGuard after each one; when typing is refused the content is only written
 * and a notice follows shortly after.
 */
#include "AutoPaster.h"

#include "core/Logging.h"

#include "keys/KeyCodes.h"
#include "model/PayloadReader.h"
#include "platform/PasteboardTypes.h"
#include "platform/TerminalApplications.h"
#include "platform/Workspace.h"
#include "statistics/AppStatisticsManager.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A URL that another application can take as one: it needs a scheme (text/uri-list holds absolute URIs).
std::optional<QUrl> parsedUrl(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.isRelative()) {
        return std::nullopt;
    }
    return url;
}

// Whether the bytes are a picture that can be decoded; reads the header only.
bool isReadableImage(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Both checks come from the header, so no pixel data is decoded; an unreadable format or a
    // header without a size gives false.
    return reader.canRead() && reader.size().isValid();
}

std::optional<QByteArray> encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

AutoPaster::AutoPaster(Pasteboard& pasteboard, Workspace& workspace, KeySynthesizer& keys,
                       const PayloadReader& payloads, AppStatisticsManager& statistics, QObject* parent)
    : QObject(parent)
    , m_pasteboard(pasteboard)
    , m_workspace(workspace)
    , m_keys(keys)
    , m_payloads(payloads)
    , m_statistics(statistics)
{
}

AutoPaster::~AutoPaster() {}

PasteboardContent AutoPaster::contentFor(const DeckItem& item, bool plainTextOnly,
                                         const PayloadReader& payloads)
{
    PasteboardContent content;
    switch (item.kind()) {
    case DeckItemKind::text:
    case DeckItemKind::code:
    case DeckItemKind::color:
        // plainTextOnly takes the preview text; otherwise the text is resolved through the payload
        // reader.
        content.text = plainTextOnly ? item.previewText() : item.resolvedText(payloads);
        break;
    case DeckItemKind::url: {
        // The raw text is preferred over the preview; it goes out as text even when it is not a
        // URL.
        const QString text = plainTextOnly ? item.previewText() : item.rawText().value_or(item.previewText());
        if (const auto url = parsedUrl(text)) {
            content.urls.append(*url);
        }
        content.text = text;
        break;
    }
    case DeckItemKind::image: {
        // Nothing is decoded here: the kept bytes go out as they are, and another format is made in the
        // background and handed over when a receiver asks for it.
        const auto bytes = item.payloadFilename() ? payloads.loadFile(*item.payloadFilename()) : std::nullopt;
        if (!bytes || !isReadableImage(*bytes)) {
            break; // the clipboard stays empty
        }
        const auto convert = [](const QByteArray& original, const char* format) {
            // Each conversion runs on the thread pool with its own copy of the bytes; a failed
            // decode or encode yields empty bytes, not an error.
            return QtConcurrent::run([original, format] {
                return encoded(QImage::fromData(original), format).value_or(QByteArray());
            });
        };
        content.deferred.append({PasteboardType::tiff, convert(*bytes, "TIFF")});
        // Most Linux applications take only PNG: the kept bytes when they are PNG already.
        static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
        // The 8-byte PNG signature decides: PNG bytes go out directly as PNG, anything else under
        // the JPEG type with a PNG made in the background.
        if (bytes->startsWith(pngSignature)) {
            content.data.append({PasteboardType::png, *bytes});
        } else {
            content.data.append({PasteboardType::jpeg, *bytes});
            content.deferred.append({PasteboardType::png, convert(*bytes, "PNG")});
        }
        break;
    }
    case DeckItemKind::file:
        if (item.rawText()) {
            if (const auto url = parsedUrl(*item.rawText())) {
                content.urls.append(*url);
                if (url->isLocalFile()) {
                    // What file managers paste as a copy of the file itself.
                    content.data.append(
                        {QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url->toEncoded()});
                }
            }
        }
        content.text = item.previewText();
        break;
    }
    return content;
}

QList<SyntheticKey> AutoPaster::pasteKeySequence(bool terminal)
{
    // Keys are pressed in order and released in reverse: four events normally, six with Shift for
    // terminals.
    const int command = *KeyCodes::qtKey(KeyCodes::command);
    const int shift = *KeyCodes::qtKey(KeyCodes::shift);
    const int v = *KeyCodes::qtKey(KeyCodes::v);
    if (terminal) {
        return {{command, true}, {shift, true}, {v, true}, {v, false}, {shift, false}, {command, false}};
    }
    return {{command, true}, {v, true}, {v, false}, {command, false}};
}

void AutoPaster::pasteItem(const DeckItem& item, bool plainTextOnly,
                           const std::optional<RunningApplication>& previousApp)
{
    // A paste inside the pasteGuard window of the previous one is dropped without notice.
    if (m_isPasting) {
        return;
    }
    paste(contentFor(item, plainTextOnly, m_payloads), previousApp);
}

void AutoPaster::pasteCustomString(const QString& text, const std::optional<RunningApplication>& previousApp)
{
    if (m_isPasting) {
        return;
    }
    paste(PasteboardContent{text, {}, {}}, previousApp);
}

void AutoPaster::paste(const PasteboardContent& content, const std::optional<RunningApplication>& previousApp)
{
    // An unset check counts as allowed. This branch sets no guard, moves no focus and types no
    // keys; the notice comes after cannotTypeNoticeDelay.
    if (m_typingAllowed && !m_typingAllowed()) {
        // The content goes on the clipboard as a paste would put it there, and the user pastes.
        qCInfo(lcPaste) << "varnok may not type here: the paste is left on the clipboard";
        m_statistics.recordNewPaste();
        writeOwnContent(content);
        if (m_playPasteSound) {
            m_playPasteSound();
        }
        QTimer::singleShot(cannotTypeNoticeDelay, this, [this] {
            if (m_cannotTypeNotice) {
                m_cannotTypeNotice();
            }
        });
        return;
    }
    m_isPasting = true;
    // The guard clears on its own after 400 ms whether or not keys were sent; the keystrokes at
    // 180 ms fall inside it.
    QTimer::singleShot(pasteGuard, this, [this] { m_isPasting = false; });
    m_statistics.recordNewPaste();

    // A write replaces everything, so clearing first would only add a second change.
    if (content.text || !content.urls.isEmpty() || !content.data.isEmpty()) {
        m_pasteboard.write(content);
    } else {
        m_pasteboard.clearContents();
    }
    m_lastPastedChangeCount = m_pasteboard.changeCount();
    if (m_playPasteSound) {
        m_playPasteSound();
    }

    const std::optional<RunningApplication> target = previousApp     ? previousApp
                                                     : m_previousApp ? m_previousApp()
                                                                     : std::nullopt;
    const QString ownID = m_workspace.currentApplication().bundleIdentifier;
    // Two empty identifiers count as the same application: an empty target beside an empty own id
    // is not another, beside a non-empty own id it is.
    const bool isOther = target && !(target->bundleIdentifier.isEmpty() && ownID.isEmpty()) &&
                         target->bundleIdentifier != ownID;
    // A missing, own or terminated target falls to the hide callback, leaving the focus to
    // whatever window takes it.
    if (target && isOther && !m_workspace.isTerminated(*target)) {
        qCInfo(lcPaste) << "pasting into" << target->bundleIdentifier;
        m_workspace.activate(*target);
    } else if (m_hideApplication) {
        qCInfo(lcPaste) << "pasting into the window that gets the focus: no earlier application known";
        m_hideApplication();
    }
    // The delay lets the activation land before the chord goes out; the chord is chosen only then,
    // by the frontmost application.
    QTimer::singleShot(keystrokeDelay, this, [this] { synthesizeCmdV(); });
}

void AutoPaster::synthesizeCmdV()
{
    // The application that now has the focus decides the chord.
    const auto front = m_workspace.frontmostApplication();
    const bool terminal = front && TerminalApplications::contains(front->bundleIdentifier);
    qCDebug(lcPaste) << "paste keys sent to" << (front ? front->bundleIdentifier : QString())
                     << (terminal ? "(terminal chord)" : "");
    m_keys.post(pasteKeySequence(terminal), keyInterval);
}

void AutoPaster::copyItem(const DeckItem& item, bool plainTextOnly)
{
    writeOwnContent(contentFor(item, plainTextOnly, m_payloads));
}

void AutoPaster::writeOwnContent(const PasteboardContent& content)
{
    // No emptiness check or guard here; the change count is read right after the write so this
    // write can be told apart from others.
    m_pasteboard.write(content);
    m_lastPastedChangeCount = m_pasteboard.changeCount();
}

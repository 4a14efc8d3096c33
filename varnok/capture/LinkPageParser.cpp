// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinkPageParser.h"

#include <QStringDecoder>

#include <gumbo.h>

#include <vector>

namespace {

bool isTagNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == ':' || c == '_';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Where `needle` (lower case) next starts in `text` from `from` on, in any case; -1 when nowhere.
qsizetype indexOfNoCase(QByteArrayView text, QByteArrayView needle, qsizetype from)
{
    for (qsizetype at = text.indexOf('<', from); at >= 0 && at + needle.size() <= text.size();
         at = text.indexOf('<', at + 1)) {
        if (text.sliced(at, needle.size()).compare(needle, Qt::CaseInsensitive) == 0) {
            return at;
        }
    }
    return -1;
}

// How many attributes the tag whose attributes start at `from` has; `end` is set past its `>`, or to -1
// when the tag does not end within `text`. Follows the HTML tokenizer's rules for names and quoted values,
// so a `>` inside a value does not end the tag.
int attributeCount(QByteArrayView text, qsizetype from, qsizetype& end)
{
    enum class State { between, name, afterName, beforeValue, quoted, unquoted };
    State state = State::between;
    char quote = 0;
    int count = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        const char c = text[i];
        switch (state) {
        case State::between:
        case State::afterName:
            if (c == '>') {
                end = i + 1;
                return count;
            }
            if (state == State::afterName && c == '=') {
                state = State::beforeValue;
            } else if (c == '/') {
                state = State::between;
            } else if (!isSpace(c)) {
                ++count;
                state = State::name;
            }
            break;
        case State::name:
            if (c == '>') {
                end = i + 1;
                return count;
            }
            if (c == '=') {
                state = State::beforeValue;
            } else if (c == '/') {
                state = State::between;
            } else if (isSpace(c)) {
                state = State::afterName;
            }
            break;
        case State::beforeValue:
            if (c == '>') {
                end = i + 1;
                return count;
            }
            if (c == '"' || c == '\'') {
                quote = c;
                state = State::quoted;
            } else if (!isSpace(c)) {
                state = State::unquoted;
            }
            break;
        case State::quoted:
            if (c == quote) {
                state = State::between;
            }
            break;
        case State::unquoted:
            if (c == '>') {
                end = i + 1;
                return count;
            }
            if (isSpace(c)) {
                state = State::between;
            }
            break;
        }
    }
    end = -1;
    return count;
}

// The part of a document that holds its title and preview tags, small enough for the HTML parser to read
// quickly whatever the page is made of. The parser slows down with the square of the element depth and
// of the number of attributes in one tag, so the head is cut before the first tag that would go past a
// budget; a real head has a few hundred tags with a handful of attributes each. Nothing when `deadline`
// passes first.
std::optional<QByteArray> headOf(const QByteArray& html, const QDeadlineTimer& deadline)
{
    constexpr qsizetype maxBytes = 1024 * 1024;
    constexpr int maxStartTags = 4096;
    constexpr int maxAttributesPerTag = 256;
    constexpr int maxAttributes = 16384;
    const QByteArrayView text = QByteArrayView(html).first(std::min(html.size(), maxBytes));
    qsizetype end = text.size();
    int startTags = 0;
    int attributes = 0;
    qsizetype i = 0;
    while ((i = text.indexOf('<', i)) >= 0 && i + 1 < text.size()) {
        const char next = text[i + 1];
        if (next == '!' || next == '?') {
            // A comment runs to "-->", a doctype or processing instruction to the next '>'.
            const bool comment = text.sliced(i).startsWith("<!--");
            const qsizetype close = comment ? text.indexOf("-->", i + 4) : text.indexOf('>', i + 2);
            if (close < 0) {
                end = i;
                break;
            }
            i = close + (comment ? 3 : 1);
            continue;
        }
        const bool closing = next == '/';
        const qsizetype nameStart = i + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        if (nameStart >= text.size() || !((text[nameStart] >= 'a' && text[nameStart] <= 'z') ||
                                          (text[nameStart] >= 'A' && text[nameStart] <= 'Z'))) {
            ++i; // a '<' in text
            continue;
        }
        while (nameEnd < text.size() && isTagNameChar(text[nameEnd])) {
            ++nameEnd;
        }
        const QByteArray name = text.sliced(nameStart, nameEnd - nameStart).toByteArray().toLower();
        if (closing) {
            if (name == "head") {
                end = i;
                break;
            }
            i = nameEnd;
            continue;
        }
        if (name == "body" || ++startTags > maxStartTags) {
            end = i;
            break;
        }
        if (startTags % 64 == 0 && deadline.hasExpired()) {
            return std::nullopt;
        }
        qsizetype tagEnd = -1;
        const int count = attributeCount(text, nameEnd, tagEnd);
        attributes += count;
        if (tagEnd < 0 || count > maxAttributesPerTag || attributes > maxAttributes) {
            end = i;
            break;
        }
        i = tagEnd;
        // The text of these elements is not markup: a '<' in a script is not a tag.
        if (name == "plaintext") {
            break;
        }
        if (name == "script" || name == "style" || name == "title" || name == "textarea" || name == "xmp" ||
            name == "iframe" || name == "noembed" || name == "noframes") {
            const qsizetype close = indexOfNoCase(text, "</" + name, i);
            if (close < 0) {
                break;
            }
            i = close;
        }
    }
    return html.first(end);
}

QString decodeHtml(const QByteArray& html, const QByteArray& contentType)
{
    const qsizetype charsetAt = contentType.toLower().indexOf("charset=");
    if (charsetAt >= 0) {
        QByteArray charset = contentType.mid(charsetAt + 8).trimmed();
        charset = charset.left(charset.indexOf(';') < 0 ? charset.size() : charset.indexOf(';')).trimmed();
        charset.replace('"', QByteArray()).replace('\'', QByteArray());
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            return decoder.decode(html);
        }
    }
    QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
    if (!decoder.isValid()) {
        decoder = QStringDecoder(QStringDecoder::Utf8);
    }
    return decoder.decode(html);
}

QString attribute(const GumboElement& element, const char* name)
{
    const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
    return attribute ? QString::fromUtf8(attribute->value) : QString();
}

QString textOf(const GumboNode* node)
{
    QString text;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) {
            text += QString::fromUtf8(child->v.text.text);
        }
    }
    return text.simplified();
}

std::optional<QUrl> httpUrl(const QString& text, const QUrl& base)
{
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    const QUrl url = base.resolved(QUrl(text.trimmed()));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return std::nullopt;
    }
    return url;
}

} // namespace

LinkPage LinkPageParser::parse(const QByteArray& html, const QUrl& pageUrl, const QByteArray& contentType,
                               QDeadlineTimer deadline)
{
    const std::optional<QByteArray> head = headOf(html, deadline);
    if (!head || deadline.hasExpired()) {
        return {};
    }
    const QByteArray utf8 = decodeHtml(*head, contentType).toUtf8();
    GumboOutput* output =
        gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size()));
    std::optional<QString> documentTitle;
    std::optional<QString> ogTitle;
    std::optional<QUrl> ogImage;
    std::optional<QUrl> twitterImage;

    std::vector<const GumboNode*> pending{output->root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type != GUMBO_NODE_ELEMENT) {
            continue;
        }
        const GumboElement& element = node->v.element;
        if (element.tag_namespace != GUMBO_NAMESPACE_HTML) {
            continue; // an SVG's <title> is not the page's
        }
        if (element.tag == GUMBO_TAG_TITLE && !documentTitle) {
            documentTitle = textOf(node);
        } else if (element.tag == GUMBO_TAG_META) {
            QString key = attribute(element, "property");
            if (key.isEmpty()) {
                key = attribute(element, "name");
            }
            key = key.trimmed().toLower();
            const QString content = attribute(element, "content");
            if (key == QLatin1String("og:title") && !ogTitle) {
                ogTitle = content.simplified();
            } else if ((key == QLatin1String("og:image") || key == QLatin1String("og:image:url") ||
                        key == QLatin1String("og:image:secure_url")) &&
                       !ogImage) {
                ogImage = httpUrl(content, pageUrl);
            } else if ((key == QLatin1String("twitter:image") || key == QLatin1String("twitter:image:src")) &&
                       !twitterImage) {
                twitterImage = httpUrl(content, pageUrl);
            }
        }
        // Children in reverse, so the document's first element is looked at first.
        const GumboVector& children = element.children;
        for (unsigned i = children.length; i > 0; --i) {
            pending.push_back(static_cast<const GumboNode*>(children.data[i - 1]));
        }
    }
    gumbo_destroy_output(&kGumboDefaultOptions, output);

    LinkPage page;
    if (ogTitle && !ogTitle->isEmpty()) {
        page.title = ogTitle;
    } else if (documentTitle && !documentTitle->isEmpty()) {
        page.title = documentTitle;
    }
    page.image = ogImage ? ogImage : twitterImage;
    return page;
}

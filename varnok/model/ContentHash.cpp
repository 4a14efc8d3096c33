/*
 * Computes SHA-256 with OpenSSL's one-shot EVP_Digest and writes it as lower-case hexadecimal,
 * high nibble first. Text is hashed over its UTF-8 bytes, and both outer overloads forward to the
 * pointer form.
 */
#include "ContentHash.h"

#include <openssl/evp.h>

namespace ContentHash {

QString sha256(const QString& text)
{
    return sha256Data(text.toUtf8());
}

QString sha256Data(const QByteArray& bytes)
{
    return sha256Data(bytes.constData(), bytes.size());
}

QString sha256Data(const char* data, qsizetype size)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest gives a null QString instead of a hash.
    if (EVP_Digest(data, size_t(size), digest, &length, EVP_sha256(), nullptr) != 1) {
        return {};
    }
    static const char digits[] = "0123456789abcdef";
    QString hex(int(length) * 2, Qt::Uninitialized);
    QChar* out = hex.data();
    for (unsigned int i = 0; i < length; ++i) {
        *out++ = QLatin1Char(digits[digest[i] >> 4]);
        *out++ = QLatin1Char(digits[digest[i] & 0xF]);
    }
    return hex;
}

} // namespace ContentHash

#pragma once

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

// A PNG of `width` x `height` black pixels (8-bit RGB), compressed as far as deflate goes: a 30000 x 30000
// picture is 2.6 MB on disk and 2.7 GB once decoded — the decompression bomb that a card must never decode.
inline QByteArray zeroPng(quint32 width, quint32 height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const auto chunk = [&png](const char* type, const QByteArray& data) {
        QByteArray body(type, 4);
        body += data;
        png += QByteArray(4, 0);
        qToBigEndian(quint32(data.size()), png.data() + png.size() - 4);
        png += body;
        png += QByteArray(4, 0);
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
                     png.data() + png.size() - 4);
    };
    QByteArray header(13, 0);
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 2; // RGB
    chunk("IHDR", header);

    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    const QByteArray row(int(width) * 3 + 1, 0); // filter byte, then the pixels
    QByteArray compressed;
    char buffer[1 << 16];
    for (quint32 y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        stream.avail_in = last ? 0 : uInt(row.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer, int(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    chunk("IDAT", compressed);
    chunk("IEND", {});
    return png;
}

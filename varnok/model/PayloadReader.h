#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Read access to the files that hold the bulky parts of clips, by their bare names.
class PayloadReader {
public:
    virtual ~PayloadReader() = default;
    virtual std::optional<QString> loadTextPayload(const QString& name) const = 0;
    virtual std::optional<QByteArray> loadFile(const QString& name) const = 0;
};

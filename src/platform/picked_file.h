#pragma once

#include <QByteArray>
#include <QString>

// A file the therapist chose (or a photo just taken), read into memory.
struct PickedFile {
    QString name;
    QByteArray bytes;
    QString contentType;
    bool operator==(const PickedFile &) const = default;
};

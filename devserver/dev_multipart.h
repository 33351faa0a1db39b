#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct DevRequest;

// One part of a multipart/form-data body.
struct DevMultipartPart
{
    QString name;
    QString fileName; // empty for a plain field
    QByteArray contentType;
    QByteArray data;
};

// The parts of a multipart/form-data request, in order; none when the request
// is not one or its body does not follow its boundary.
std::optional<QList<DevMultipartPart>> parseMultipart(const DevRequest &request);

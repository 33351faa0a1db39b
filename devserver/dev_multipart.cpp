/*
 * Splits a multipart/form-data request body into its parts, each with name, file name, content
 * type and raw bytes. The boundary comes from the Content-Type header, and the body is then walked
 * from delimiter to delimiter. Broken framing anywhere gives nullopt for the whole body, never a
 * partial list.
 */
#include "dev_multipart.h"

#include "dev_request.h"

namespace {

// The value of `key="..."` (or key=...) inside a header value.
QString parameter(const QByteArray &header, const QByteArray &key)
{
    for (QByteArray piece : header.split(';')) {
        piece = piece.trimmed();
        const qsizetype equals = piece.indexOf('=');
        if (equals < 0 || piece.left(equals).trimmed().toLower() != key)
            continue;
        QByteArray value = piece.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value);
    }
    return {};
}

} // namespace

std::optional<QList<DevMultipartPart>> parseMultipart(const DevRequest &request)
{
    const QByteArray contentType = request.header("Content-Type");
    // Only this comparison uses a lowercased copy; the boundary is read from the original header
    // because its case matters.
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return std::nullopt;
    const QString boundary = parameter(contentType, "boundary");
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary.toUtf8();
    const QByteArray &body = request.body;

    QList<DevMultipartPart> parts;
    // Whatever stands before the first delimiter is skipped.
    qsizetype at = body.indexOf(delimiter);
    if (at < 0)
        return std::nullopt;
    while (true) {
        // Each round starts with at on the first dash of a delimiter.
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            return parts; // the closing delimiter
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", at);
        if (headersEnd < 0)
            return std::nullopt;
        DevMultipartPart part;
        for (const QByteArray &line : body.mid(at, headersEnd - at).split('\n')) {
            const QByteArray header = line.trimmed();
            const qsizetype colon = header.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = header.left(colon).trimmed().toLower();
            const QByteArray value = header.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                part.name = parameter(value, "name");
                part.fileName = parameter(value, "filename");
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        const qsizetype dataStart = headersEnd + 4;
        // Searching from dataStart itself lets an empty part match at once, with zero bytes of
        // data. The line break before the delimiter is not part of the data.
        const qsizetype next = body.indexOf("\r\n" + delimiter, dataStart);
        if (next < 0)
            return std::nullopt;
        part.data = body.mid(dataStart, next - dataStart);
        parts.append(part);
        // Steps over the line break only, so the next round finds at on the delimiter again.
        at = next + 2;
    }
}

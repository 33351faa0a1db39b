/*
 * Reads a received request: headers by name, the media type, and form or query fields. Forms and
 * queries share decodeForm() and firstValue(), so both follow the same rules for repeated, empty
 * and valueless fields.
 */
#include "dev_request.h"

namespace {

// The earliest of repeated fields wins. A missing key gives nullopt, while a key sent without "="
// gives a null QString.
std::optional<QString> firstValue(const DevRequest::Pairs &pairs, const QString &key)
{
    for (const auto &[name, value] : pairs) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

QByteArray mediaType(const DevRequest &request)
{
    const QByteArray contentType = request.header("Content-Type");
    const qsizetype semicolon = contentType.indexOf(';');
    // "Application/JSON; charset=utf-8" becomes "application/json".
    return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}

QString decodeComponent(QByteArray encoded)
{
    encoded.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(encoded));
}

} // namespace

QByteArray DevRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool DevRequest::hasHeader(QByteArrayView name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool DevRequest::isForm() const
{
    return mediaType(*this) == "application/x-www-form-urlencoded";
}

bool DevRequest::isJson() const
{
    const QByteArray type = mediaType(*this);
    // Also takes structured types such as "application/problem+json".
    return type == "application/json" || type.endsWith("+json");
}

std::optional<QString> DevRequest::formValue(const QString &key) const
{
    return firstValue(form, key);
}

DevRequest::Pairs DevRequest::queryItems() const
{
    return decodeForm(rawQuery);
}

std::optional<QString> DevRequest::queryValue(const QString &key) const
{
    return firstValue(queryItems(), key);
}

DevRequest::Pairs DevRequest::decodeForm(const QByteArray &encoded)
{
    Pairs fields;
    for (const QByteArray &pair : encoded.split('&')) {
        // Empty pieces are skipped: "a=1&&b=2" gives two fields.
        if (pair.isEmpty())
            continue;
        // Only the first "=" splits, and decoding comes after, so "a=b=c" gives "b=c" and an
        // encoded "%26" or "%3D" stays inside its value.
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            fields.append({decodeComponent(pair), QString()});
        else
            fields.append({decodeComponent(pair.left(equals)), decodeComponent(pair.mid(equals + 1))});
    }
    return fields;
}

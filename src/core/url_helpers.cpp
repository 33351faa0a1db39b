/*
 * Turns text into URL bytes at two levels of strictness. Ids, query keys and values go through
 * encodeComponent, which leaves no separator unescaped, while a whole path goes through
 * encodePathText, which keeps "/", "?" and escapes already made. joinEncoded puts both kinds
 * together after the base, and join passes the finished bytes on to be parsed. Nothing here holds
 * state.
 */
#include "core/url_helpers.h"

namespace core {

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isPathByte(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '-': case '.': case '_': case '~':                      // unreserved
    case '!': case '$': case '&': case '\'': case '(': case ')': // sub-delims
    case '*': case '+': case ',': case ';': case '=':
    case ':': case '@': case '/': case '?':
        return true;
    default:
        return false;
    }
}

// Keeps what is already a valid path (with an optional query) and encodes the
// rest, so a slip in a fixed path cannot produce an invalid or ambiguous URL.
QByteArray encodePathText(const QString &path)
{
    const QByteArray utf8 = path.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        // A "%" stays only when two hex digits follow, so a segment that is already encoded is not
        // encoded twice: "a%2Fb" passes unchanged, while "100%" becomes "100%25". The digits
        // themselves pass as ordinary path bytes on the next two rounds.
        if (c == '%' && i + 2 < utf8.size() && isHexDigit(utf8.at(i + 1)) && isHexDigit(utf8.at(i + 2))) {
            out.append(c);
        } else if (c != '%' && isPathByte(c)) {
            out.append(c);
        } else {
            out.append('%');
            // The cast keeps bytes above 0x7F from being read as negative, and the padding gives
            // small ones two digits: a line feed turns into "%0A", not "%A".
            out.append(QByteArray::number(uchar(c), 16).toUpper().rightJustified(2, '0'));
        }
    }
    return out;
}

QByteArray encodePairs(const UrlPairs &pairs)
{
    QByteArray out;
    for (const auto &[key, value] : pairs) {
        // Each pair adds at least its "=", so empty output really means the first pair, even after
        // an empty key and value.
        if (!out.isEmpty())
            out.append('&');
        out.append(UrlHelpers::encodeComponent(key));
        out.append('=');
        out.append(UrlHelpers::encodeComponent(value));
    }
    return out;
}

} // namespace

QByteArray UrlHelpers::encodeComponent(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

void UrlHelpers::requireValidId(const QString &id)
{
    if (id.isEmpty())
        throw InvalidIdError("empty id cannot name a path segment");
    if (id == QLatin1String(".") || id == QLatin1String(".."))
        throw InvalidIdError("a dot segment cannot be used as an id");
}

QByteArray UrlHelpers::segment(const QString &id)
{
    requireValidId(id);
    return encodeComponent(id);
}

QByteArray UrlHelpers::encodeQuery(const UrlPairs &pairs)
{
    return encodePairs(pairs);
}

QByteArray UrlHelpers::encodeForm(const UrlPairs &pairs)
{
    return encodePairs(pairs);
}

QByteArray UrlHelpers::joinEncoded(const QUrl &base, const QString &path, const UrlPairs &query)
{
    // A query or fragment of the base has to go first, or the path would be appended to it.
    QByteArray out = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded();
    if (!out.endsWith('/'))
        out.append('/');
    QByteArray relative = encodePathText(path);
    // Only one slash is dropped, since the base already ends in one; a second would stay in the
    // path.
    if (relative.startsWith('/'))
        relative.remove(0, 1);
    out.append(relative);
    if (!query.isEmpty()) {
        // With the pair b=2, "list" gives "list?b=2", "list?a=1" gives "list?a=1&b=2", and "list?"
        // gives "list?b=2" without a stray "&".
        if (!relative.contains('?'))
            out.append('?');
        else if (!relative.endsWith('?') && !relative.endsWith('&'))
            out.append('&');
        out.append(encodeQuery(query));
    }
    return out;
}

QUrl UrlHelpers::join(const QUrl &base, const QString &path, const UrlPairs &query)
{
    return fromEncoded(joinEncoded(base, path, query));
}

QUrl UrlHelpers::fromEncoded(const QByteArray &encoded)
{
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

} // namespace core

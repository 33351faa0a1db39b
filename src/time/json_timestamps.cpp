#include "time/json_timestamps.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLeftAloneKey(std::string_view key)
{
    return key == "localDate" || key == "date";
}

bool isJsonBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A quote that is not escaped: an even run of backslashes before it.
bool isUnescapedQuote(const char *text, std::size_t at)
{
    if (text[at] != '"')
        return false;
    std::size_t backslashes = 0;
    while (backslashes < at && text[at - 1 - backslashes] == '\\')
        ++backslashes;
    return backslashes % 2 == 0;
}

std::uint64_t load64(const char *p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

std::uint32_t load32(const char *p)
{
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Whether the string value that opens at `open` stands under "localDate" or
// "date": the token before it is a colon, and before that the key.
bool standsUnderLeftAloneKey(const char *text, std::size_t open)
{
    std::size_t at = open;
    while (at > 0 && isJsonBlank(text[at - 1]))
        --at;
    if (at == 0 || text[at - 1] != ':')
        return false;
    --at;
    while (at > 0 && isJsonBlank(text[at - 1]))
        --at;
    if (at == 0 || text[at - 1] != '"')
        return false;
    const std::size_t keyEnd = at - 1; // the key's closing quote
    // Both keys end in "ate": nearly every other key is told apart here.
    if (keyEnd < 5 || text[keyEnd - 1] != 'e' || text[keyEnd - 2] != 't' || text[keyEnd - 3] != 'a')
        return false;
    static constexpr char date[] = "date";
    static constexpr char localDate[] = "localDate";
    if (load32(text + keyEnd - 4) == load32(date) && isUnescapedQuote(text, keyEnd - 5))
        return true;
    return keyEnd >= 10 && load64(text + keyEnd - 9) == load64(localDate) && isUnescapedQuote(text, keyEnd - 10);
}

} // namespace

bool JsonTimestamps::isZoneless(std::string_view text)
{
    const std::size_t n = text.size();
    if (n < 19)
        return false;
    // "dddd-dd-" and "ddTdd:dd" as words (bytes in memory order, lowest
    // first), then the last two digits. A byte XOR its pattern byte is below
    // 10 exactly for a digit where the pattern has '0', and 0 exactly for the
    // separator elsewhere; adding 0x76 (0x7F for separators) sets a byte's
    // top bit exactly when it is out of range, and a carry out of a bad byte
    // only marks its neighbour bad too.
    const char *p = text.data();
    const std::uint64_t date = load64(p) ^ 0x2D30302D30303030ull;
    const std::uint64_t time = load64(p + 8) ^ 0x30303A3030543030ull;
    constexpr std::uint64_t tops = 0x8080808080808080ull;
    if ((((date + 0x7F76767F76767676ull) | date) & tops) || (((time + 0x76767F76767F7676ull) | time) & tops)
        || p[16] != ':' || !isAsciiDigit(p[17]) || !isAsciiDigit(p[18]))
        return false;
    if (n == 19)
        return true;
    if (text[19] != '.' || n == 20)
        return false;
    for (std::size_t k = 20; k < n; ++k) {
        if (!isAsciiDigit(text[k]))
            return false;
    }
    return true;
}

void JsonTimestamps::normalizeInPlace(core::Json &value, std::optional<std::string_view> key)
{
    // An explicit stack: a deeply nested body must not exhaust the call stack.
    struct Pending {
        core::Json *node;
        bool leaveTextAlone;
    };
    std::vector<Pending> pending;
    pending.push_back({&value, key && isLeftAloneKey(*key)});
    while (!pending.empty()) {
        const Pending current = pending.back();
        pending.pop_back();
        core::Json &node = *current.node;
        switch (node.type()) {
        case core::Json::value_t::object:
            for (auto &[entryKey, entryValue] : node.get_ref<core::Json::object_t &>()) {
                if (entryValue.is_structured())
                    pending.push_back({&entryValue, false});
                else if (entryValue.is_string() && !isLeftAloneKey(entryKey))
                    pending.push_back({&entryValue, false});
            }
            break;
        case core::Json::value_t::array:
            for (auto &item : node.get_ref<core::Json::array_t &>()) {
                if (item.is_structured() || item.is_string())
                    pending.push_back({&item, false});
            }
            break;
        case core::Json::value_t::string: {
            if (current.leaveTextAlone)
                break;
            auto &text = node.get_ref<std::string &>();
            if (isZoneless(text))
                text.push_back('Z');
            break;
        }
        default:
            break;
        }
    }
}

QByteArray JsonTimestamps::normalizeText(const QByteArray &body)
{
    // Every zone-less timestamp has a "T" eleven bytes after its opening
    // quote; "T" is rare elsewhere, so the scan jumps from one to the next.
    // The copy is written in the same pass, while the bytes just scanned are
    // still in cache; a body without such a timestamp is not copied.
    const char *text = body.constData();
    const std::size_t n = std::size_t(body.size());
    QByteArray out;
    char *to = nullptr;
    std::size_t copied = 0;
    constexpr std::size_t dateLength = 10; // "2025-03-10"
    std::size_t from = dateLength + 1;
    while (from < n) {
        const void *found = std::memchr(text + from, 'T', n - from);
        if (!found)
            break;
        const std::size_t t = std::size_t(static_cast<const char *>(found) - text);
        from = t + 1;
        const std::size_t open = t - dateLength - 1;
        // The closing quote: after HH:MM:SS and an optional fraction.
        std::size_t close = t + 9;
        if (close >= n)
            continue;
        if (text[close] == '.') {
            const std::size_t first = ++close;
            while (close < n && isAsciiDigit(text[close]))
                ++close;
            if (close == first)
                continue;
        }
        if (close >= n || text[close] != '"' || !isUnescapedQuote(text, open))
            continue;
        if (!isZoneless(std::string_view(text + open + 1, close - open - 1)))
            continue;
        // A key is followed by a colon; keys keep their text.
        std::size_t next = close + 1;
        while (next < n && isJsonBlank(text[next]))
            ++next;
        if (next < n && text[next] == ':')
            continue;
        if (standsUnderLeftAloneKey(text, open))
            continue;
        if (!to) {
            // A timestamp takes at least twenty bytes with its closing quote
            // (its opening one may close the one before), so the body grows
            // by at most a twentieth; and room for the parser to read 64
            // bytes past the end without a copy.
            constexpr qsizetype padding = 64;
            const qsizetype most = qsizetype(n + n / 20 + 1);
            out.reserve(most + padding);
            out.resize(most);
            to = out.data();
        }
        std::memcpy(to, text + copied, close - copied);
        to += close - copied;
        *to++ = 'Z';
        copied = close;
        from = close + 1;
    }
    if (!to)
        return body;
    std::memcpy(to, text + copied, n - copied);
    to += n - copied;
    out.resize(qsizetype(to - out.constData()));
    return out;
}

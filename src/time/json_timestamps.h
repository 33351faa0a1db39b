#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QByteArray>

#include <optional>
#include <string_view>

// The server writes UTC instants without their "Z" ("2025-03-10T13:00:00").
// These functions give such texts their "Z", so that everything downstream
// reads them as UTC: a string that is exactly a date and time to the second
// (with an optional "." fraction) gains "Z", except under the keys
// "localDate" and "date", which hold the clinic's own wall clock; list items
// carry no key. Everything else is kept as it was, keys in their order.
class APP_EXPORT JsonTimestamps
{
public:
    JsonTimestamps() = delete;

    // Over an owned value, in place; `key` is the key the value stands under.
    static void normalizeInPlace(core::Json &value, std::optional<std::string_view> key = std::nullopt);

    // Over the text of a body, before it is parsed: the same strings gain the
    // same "Z" and no other byte changes. (A timestamp spelled with \u
    // escapes is left alone; the server never writes one.) Text that is not
    // valid JSON stays invalid. A changed text has room for the parser to
    // read past its end, so it is not copied again.
    static QByteArray normalizeText(const QByteArray &body);

    // Exactly YYYY-MM-DDTHH:MM:SS with an optional "." fraction and nothing else.
    static bool isZoneless(std::string_view text);
};

// The JSON reader over arbitrary bytes: parsing never throws and refuses
// what it must; every accessor of the strict reader either reads or throws
// JsonTypeError; an owned copy prints and parses back to itself; and the
// timestamp normaliser on the text agrees with the one on the parsed tree.
#include "core/json.h"
#include "time/json_timestamps.h"

#include "fuzz_input.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace {

void readEveryWay(const core::JsonReader &reader, std::string_view key)
{
    const auto attempt = [](auto read) {
        try {
            read();
        } catch (const core::JsonTypeError &) {
        }
    };
    attempt([&] { reader.opt<QString>(key); });
    attempt([&] { reader.opt<qint64>(key); });
    attempt([&] { reader.opt<int>(key); });
    attempt([&] { reader.opt<double>(key); });
    attempt([&] { reader.opt<bool>(key); });
    attempt([&] { reader.optDate(key); });
    attempt([&] { reader.optTime(key); });
    attempt([&] { reader.optInstant(key); });
    attempt([&] { reader.optObj(key); });
    attempt([&] { reader.stringList(key); });
    attempt([&] { reader.intList(key); });
    attempt([&] { reader.list(key, [](const core::JsonReader &item) { return item.path(); }); });
    attempt([&] { reader.req<QString>(key); });
    if (reader.has(key) != !reader.value(key).is_null())
        fuzzing::fail("has() and value() disagree");
}

void visit(const core::JsonValue &value)
{
    core::jsonKindName(value);
    core::jsonScalarText(value);
    std::size_t count = 0;
    if (value.is_object()) {
        const core::JsonReader reader(value, QStringLiteral("fuzz"));
        const core::JsonRange members = value.members();
        std::set<std::string> seen;
        for (auto it = members.begin(); it != members.end(); ++it) {
            ++count;
            const std::string key(it.key());
            if (!seen.insert(key).second)
                fuzzing::fail("a parsed object holds one key twice");
            if (!reader.containsKey(key))
                fuzzing::fail("a member's key is not found");
            readEveryWay(reader, key);
            visit(*it);
        }
        readEveryWay(reader, "absent-key");
    } else if (value.is_array()) {
        for (const core::JsonValue item : value.elements()) {
            ++count;
            visit(item);
        }
    }
    if (count != value.size())
        fuzzing::fail("size() differs from the members counted");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<core::JsonDocument> document = core::parseJsonDocument(bytes);
    const QByteArray normalisedText = JsonTimestamps::normalizeText(bytes);
    const std::optional<core::JsonDocument> normalised = core::parseJsonDocument(normalisedText);
    if (document.has_value() != normalised.has_value())
        fuzzing::fail("the text normaliser changed whether the body parses");
    if (!document)
        return 0;

    visit(document->root());

    core::Json owned = document->toJson();
    const QByteArray printed = core::dumpJson(owned);
    const std::optional<core::JsonDocument> again = core::parseJsonDocument(printed);
    if (!again || again->toJson() != owned)
        fuzzing::fail("an owned copy does not parse back to itself");

    // Timestamps spelled with \u escapes are not rewritten in the text.
    if (!bytes.contains("\\u")) {
        JsonTimestamps::normalizeInPlace(owned);
        if (normalised->toJson() != owned)
            fuzzing::fail("the text and tree normalisers disagree");
    }
    return 0;
}

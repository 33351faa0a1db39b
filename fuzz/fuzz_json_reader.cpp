// The JSON reader over arbitrary bytes: parsing never throws and refuses
// what it must; it accepts what nlohmann's parser accepts, to the same
// values, but for what it refuses on purpose (nesting deeper than the limit,
// a key written twice, integers beyond 64 bits); every accessor of the
// strict reader either reads or throws JsonTypeError; an owned copy prints
// and parses back to itself; and the timestamp normaliser on the text agrees
// with the one on the parsed tree.
#include "core/json.h"
#include "time/json_timestamps.h"

#include "fuzz_input.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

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

// The same value, number kinds included: a real is a real on both sides.
bool sameValue(const core::Json &ours, const core::Json &theirs)
{
    if (ours.is_number_float() != theirs.is_number_float())
        return false;
    if (ours.is_structured() || theirs.is_structured()) {
        if (ours.type() != theirs.type() || ours.size() != theirs.size())
            return false;
        if (ours.is_array()) {
            for (std::size_t i = 0; i < ours.size(); ++i) {
                if (!sameValue(ours[i], theirs[i]))
                    return false;
            }
            return true;
        }
        for (auto it = ours.begin(); it != ours.end(); ++it) {
            const auto other = theirs.find(it.key());
            if (other == theirs.end() || !sameValue(it.value(), *other))
                return false;
        }
        return true;
    }
    return ours == theirs;
}

// What nlohmann's parser makes of the bytes, and whether it met what this
// reader refuses on purpose: nesting deeper than the limit or a key written
// twice in one object.
struct Reference {
    std::optional<core::Json> value;
    bool refusedOnPurpose = false;
};

Reference referenceParse(const QByteArray &bytes)
{
    Reference reference;
    std::vector<std::set<std::string>> keys;
    int depth = 0;
    const auto watch = [&](int, core::Json::parse_event_t event, core::Json &parsed) {
        switch (event) {
        case core::Json::parse_event_t::object_start:
            keys.emplace_back();
            [[fallthrough]];
        case core::Json::parse_event_t::array_start:
            reference.refusedOnPurpose |= ++depth > core::kMaxJsonDepth;
            break;
        case core::Json::parse_event_t::object_end:
            keys.pop_back();
            [[fallthrough]];
        case core::Json::parse_event_t::array_end:
            --depth;
            break;
        case core::Json::parse_event_t::key:
            reference.refusedOnPurpose |= !keys.back().insert(parsed.get<std::string>()).second;
            break;
        case core::Json::parse_event_t::value:
            break;
        }
        return true;
    };
    try {
        reference.value = core::Json::parse(bytes.begin(), bytes.end(), watch);
    } catch (const core::Json::exception &) {
        reference.value.reset();
    }
    return reference;
}

// Whether the bytes hold what nlohmann's parser lets pass and this reader
// refuses: a run of 19 digits or more (an integer beyond 64 bits, which
// nlohmann's parser turns into a real) or a NUL byte (where nlohmann's
// parser may stop reading).
bool hasLongDigitRunOrNul(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return true;
    int run = 0;
    for (const char c : bytes) {
        run = c >= '0' && c <= '9' ? run + 1 : 0;
        if (run >= 19)
            return true;
    }
    return false;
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

    // nlohmann's parser as the reference for the grammar.
    const Reference reference = referenceParse(bytes);
    if (document) {
        if (!reference.value)
            fuzzing::fail("a body nlohmann's parser refuses was accepted");
        if (reference.refusedOnPurpose)
            fuzzing::fail("a body nested too deep or with a key twice was accepted");
        if (!sameValue(document->toJson(), *reference.value))
            fuzzing::fail("a body reads to other values than nlohmann's parser gives");
    } else if (reference.value && !reference.refusedOnPurpose && !hasLongDigitRunOrNul(bytes)) {
        fuzzing::fail("a body nlohmann's parser accepts was refused");
    }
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

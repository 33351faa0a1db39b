/*
 * Checks the conversion of UTF-16 command lines to UTF-8 arguments. The first test gives
 * utf16ToUtf8 one string at a time; the second gives entryArguments whole command lines. Neither
 * reports an error: ill-formed text shows up as an empty string.
 */
#include "host/core/command_line_arguments.h"
#include "support/core_check.h"

using namespace hostcore;

CORE_TEST(convertsEachArgumentFromUtf16ToUtf8)
{
    struct Case {
        const char *name;
        std::u16string in;
        std::string out;
    };
    // One unpaired surrogate empties the whole result, so the "ab" before it is lost too. In
    // "accents" an a is written \x61 because a hex escape takes every hex digit that follows it.
    const Case cases[] = {
        {"plain", u"--flavor=dev", "--flavor=dev"},
        {"empty", u"", ""},
        {"accents", u"Sesión ñandú", "Sesi\xC3\xB3n \xC3\xB1\x61nd\xC3\xBA"},
        {"three-byte", u"\u2212\u20AC", "\xE2\x88\x92\xE2\x82\xAC"},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"unpaired high surrogate", std::u16string(u"ab") + char16_t(0xD83D) + u"cd", ""},
        {"high surrogate at the end", std::u16string(u"ab") + char16_t(0xD83D), ""},
        {"unpaired low surrogate", std::u16string(u"ab") + char16_t(0xDE00), ""},
        {"reversed pair", std::u16string() + char16_t(0xDE00) + char16_t(0xD83D), ""},
    };
    for (const Case &c : cases) {
        corecheck::Row row(c.name);
        CHECK_EQ(utf16ToUtf8(c.in), c.out);
    }
}

CORE_TEST(dropsTheProgramNameAndKeepsTheCountOfArguments)
{
    // The third element holds a lone surrogate: it becomes an empty string but keeps its place.
    const std::vector<std::u16string> commandLine{u"C:\\Halvora\\Halvora.exe", u"halvora://apple-callback?code=1",
                                                  std::u16string(u"x") + char16_t(0xDC00), u"último"};
    const std::vector<std::string> expected{"halvora://apple-callback?code=1", "", "\xC3\xBAltimo"};
    CHECK(entryArguments(commandLine) == expected);
    CHECK(entryArguments({u"Halvora.exe"}).empty());
    CHECK(entryArguments({}).empty());
}

CORE_TEST_MAIN()

/*
 * Collects test cases while static objects are being initialised and runs them from main.
 * CORE_TEST adds a function to a shared list through a static Registrar; runAll walks that list
 * and judges a case by whether the shared failure count rose while it ran, say from 2 to 3. Checks
 * print their failures at once, so a case has nothing to return. The list and the state are
 * globals without locks, so checks belong on the thread that runs the case.
 */
#pragma once

// A small check harness for the host core's tests. They build without Qt, so
// the very same programs run on Linux and, cross-compiled with mingw-w64,
// under Wine.
//
//   CORE_TEST(placesTheWindow) { CHECK_EQ(placeWindow(area, 96).x, 320); }
//   CORE_TEST_MAIN()
//
// CHECK and CHECK_EQ record a failure and go on; REQUIRE ends the case.

#include <concepts>
#include <cstdio>
#include <exception>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace corecheck {

struct Case {
    const char *name;
    void (*body)();
};

// Created on the first call, so a Registrar in any source file can add to it during static
// initialisation, whatever order the files are initialised in.
inline std::vector<Case> &cases()
{
    static std::vector<Case> all;
    return all;
}

struct Registrar {
    Registrar(const char *name, void (*body)()) { cases().push_back({name, body}); }
};

struct State {
    int failedChecks = 0;
    std::string currentRow;
};

inline State &state()
{
    static State s;
    return s;
}

// Not derived from std::exception, so a case that catches std::exception does not swallow a
// REQUIRE. runAll catches it silently because check has already recorded the failure.
struct RequireFailed {};

template<typename T>
std::string show(const T &value)
{
    // Types without a stream operator still compile in CHECK_EQ and show a placeholder. Signed and
    // unsigned char go out as numbers: an unsigned char of 65 shows 65, not A.
    if constexpr (requires(std::ostream &out, const T &v) { out << v; }) {
        std::ostringstream out;
        if constexpr (std::same_as<T, bool>)
            out << (value ? "true" : "false");
        else if constexpr (std::same_as<T, signed char> || std::same_as<T, unsigned char>)
            out << int(value);
        else
            out << value;
        return out.str();
    } else {
        return "<value>";
    }
}

inline void fail(const std::string &what, const char *file, int line)
{
    ++state().failedChecks;
    std::printf("  FAIL %s:%d: %s%s%s\n", file, line, what.c_str(), state().currentRow.empty() ? "" : " [row: ",
                state().currentRow.empty() ? "" : (state().currentRow + "]").c_str());
}

inline bool check(bool condition, const char *text, const char *file, int line)
{
    if (!condition)
        fail(std::string("CHECK(") + text + ")", file, line);
    return condition;
}

template<typename A, typename B>
bool checkEqual(const A &actual, const B &expected, const char *actualText, const char *expectedText,
                const char *file, int line)
{
    if (actual == expected)
        return true;
    fail(std::string("CHECK_EQ(") + actualText + ", " + expectedText + "): got " + show(actual) + ", expected "
             + show(expected),
         file, line);
    return false;
}

// Names the row of a table that the following checks are about.
struct Row {
    // The destructor clears the name and does not bring back an earlier one, so keep one Row alive
    // at a time. It also runs when REQUIRE throws, so the name does not leak into the next case.
    explicit Row(std::string name) { state().currentRow = std::move(name); }
    ~Row() { state().currentRow.clear(); }
};

inline int runAll(int argc, char **argv)
{
    const std::string only = argc > 1 ? argv[1] : "";
    int passed = 0;
    int failed = 0;
    for (const Case &c : cases()) {
        if (!only.empty() && only != c.name)
            continue;
        const int before = state().failedChecks;
        try {
            c.body();
        } catch (const RequireFailed &) {
        } catch (const std::exception &e) {
            fail(std::string("unexpected exception: ") + e.what(), c.name, 0);
        }
        const bool ok = state().failedChecks == before;
        std::printf("%s %s\n", ok ? "PASS" : "FAIL", c.name);
        ok ? ++passed : ++failed;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    // A run in which no case matched fails too, so a mistyped case name on the command line does
    // not look like success.
    return failed == 0 && passed > 0 ? 0 : 1;
}

} // namespace corecheck

// The function is declared first so that the registrar can take its address ahead of the body that
// follows the macro. Cases of one source file run in the order they are written.
#define CORE_TEST(name)                                                                                               \
    static void name();                                                                                               \
    static const corecheck::Registrar name##_registrar(#name, &name);                                                 \
    static void name()

#define CHECK(condition) corecheck::check(bool(condition), #condition, __FILE__, __LINE__)
#define CHECK_EQ(actual, expected) corecheck::checkEqual((actual), (expected), #actual, #expected, __FILE__, __LINE__)
#define REQUIRE(condition)                                                                                            \
    do {                                                                                                              \
        if (!corecheck::check(bool(condition), #condition, __FILE__, __LINE__))                                       \
            throw corecheck::RequireFailed{};                                                                         \
    } while (false)

#define CORE_TEST_MAIN()                                                                                              \
    int main(int argc, char **argv)                                                                                   \
    {                                                                                                                 \
        return corecheck::runAll(argc, argv);                                                                         \
    }

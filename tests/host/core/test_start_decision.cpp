/*
 * Checks how a process decides between running and handing its arguments to an instance that
 * already runs, and the message that carries them. decideStart reaches the system through
 * InstanceOps, so ScriptedOps can answer each operation from a script and log it. The table
 * compares the outcome and the whole log, which pins the order of the operations and shows that no
 * others were asked. The last tests check the message alone, by round trip and by malformed input.
 */
#include "host/core/start_decision.h"
#include "support/core_check.h"

#include <deque>
#include <string>
#include <vector>

using namespace hostcore;

namespace {

// Scripted system: the answers of each operation in order, and the log of
// what was asked.
class ScriptedOps final : public InstanceOps
{
public:
    InstanceLock lock = InstanceLock::acquired;
    // Used up from the front, one answer per call, because a second listen after removeStaleServer
    // may end differently from the first.
    std::deque<bool> listenAnswers;
    bool sendAnswer = false;
    bool windowAnswer = false;
    std::vector<std::string> log;
    std::vector<std::string> sentArguments;

    InstanceLock acquireLock() override
    {
        log.push_back("lock");
        return lock;
    }
    bool listenForActivation() override
    {
        log.push_back("listen");
        // Once the script runs out, listening fails; an unexpected extra call still shows in the
        // log.
        const bool ok = listenAnswers.empty() ? false : listenAnswers.front();
        if (!listenAnswers.empty())
            listenAnswers.pop_front();
        return ok;
    }
    bool sendActivation(const std::vector<std::string> &arguments) override
    {
        log.push_back("send");
        // Kept even when sendAnswer is false: this is what was offered, not what was accepted.
        sentArguments = arguments;
        return sendAnswer;
    }
    void removeStaleServer() override { log.push_back("removeStale"); }
    void allowForegroundHandOff() override { log.push_back("allowForeground"); }
    bool activateWindowByTitle() override
    {
        log.push_back("activateWindow");
        return windowAnswer;
    }
};

std::string joined(const std::vector<std::string> &steps)
{
    std::string out;
    for (const std::string &step : steps)
        out += (out.empty() ? "" : " ") + step;
    return out;
}

const char *name(StartDecision decision)
{
    switch (decision) {
    case StartDecision::run:
        return "run";
    case StartDecision::handedOver:
        return "handedOver";
    case StartDecision::failed:
        return "failed";
    }
    // Reached only by a value outside the enum. The switch has no default label, so a compiler can
    // warn when a new decision is not handled.
    return "?";
}

} // namespace

CORE_TEST(decidesWhetherThisProcessStarts)
{
    struct Case {
        const char *name;
        InstanceLock lock;
        std::deque<bool> listen;
        bool send;
        bool window;
        const char *decision;
        bool listening;
        int exitCode;
        const char *steps;
    };
    // With the lock acquired, a failed listen cannot mean a live instance, so the stale server is
    // removed without a send. With notUsed it can, so send comes first and the server is removed
    // only if nobody answers; the other order could cut off a running instance. A process that
    // cannot listen even then still runs, with listening false and exit code 0. Only the failed
    // lock gives 1.
    const Case cases[] = {
        // Windows: the named mutex decides.
        {"mutex cannot be created", InstanceLock::failed, {}, false, false, "failed", false, 1, "lock"},
        {"first instance", InstanceLock::acquired, {true}, false, false, "run", true, 0, "lock listen"},
        {"first instance, pipe name taken", InstanceLock::acquired, {false, false}, false, false, "run", false, 0,
         "lock listen removeStale listen"},
        {"second instance, first listens", InstanceLock::alreadyHeld, {}, true, false, "handedOver", false, 0,
         "lock allowForeground send"},
        {"second instance, first still starting", InstanceLock::alreadyHeld, {}, false, true, "handedOver", false, 0,
         "lock allowForeground send activateWindow"},
        {"second instance, first has no window yet", InstanceLock::alreadyHeld, {}, false, false, "handedOver", false,
         0, "lock allowForeground send activateWindow"},
        // Linux: the local server alone decides.
        {"server free", InstanceLock::notUsed, {true}, false, false, "run", true, 0, "lock listen"},
        {"another instance answers", InstanceLock::notUsed, {false}, true, false, "handedOver", false, 0,
         "lock listen send"},
        {"stale socket of a crashed instance", InstanceLock::notUsed, {false, true}, false, false, "run", true, 0,
         "lock listen send removeStale listen"},
        {"socket cannot be made at all", InstanceLock::notUsed, {false, false}, false, false, "run", false, 0,
         "lock listen send removeStale listen"},
    };
    for (const Case &c : cases) {
        corecheck::Row row(c.name);
        ScriptedOps ops;
        ops.lock = c.lock;
        ops.listenAnswers = c.listen;
        ops.sendAnswer = c.send;
        ops.windowAnswer = c.window;
        const StartOutcome outcome = decideStart(ops, {"halvora://apple-callback?code=x"});
        CHECK_EQ(std::string(name(outcome.decision)), std::string(c.decision));
        CHECK_EQ(outcome.listening, c.listening);
        CHECK_EQ(outcome.exitCode(), c.exitCode);
        CHECK_EQ(joined(ops.log), std::string(c.steps));
    }
}

CORE_TEST(handsTheArgumentsToTheRunningInstance)
{
    ScriptedOps ops;
    ops.lock = InstanceLock::alreadyHeld;
    ops.sendAnswer = true;
    decideStart(ops, {"--flag", "halvora://apple-callback?code=x"});
    CHECK(ops.sentArguments == std::vector<std::string>({"--flag", "halvora://apple-callback?code=x"}));
}

CORE_TEST(encodesAndDecodesTheActivationMessage)
{
    // An empty list and an empty first argument must both survive, so an empty argument may not be
    // taken for the end of the list.
    const std::vector<std::vector<std::string>> argumentLists{
        {}, {"halvora://apple-callback?code=x"}, {"", "dos", "tr\xC3\xA9s"}};
    for (const auto &arguments : argumentLists) {
        const auto decoded = decodeActivation(encodeActivation(arguments));
        REQUIRE(decoded.has_value());
        CHECK(*decoded == arguments);
    }
    // A zero byte ends the verb and the argument: 8 + 1 + 1 + 1 = 11 bytes. Without the explicit
    // length the string would stop at the first zero.
    CHECK_EQ(encodeActivation({"a"}), std::string("activate\0a\0", 11));
}

CORE_TEST(refusesMessagesThatAreNotAnActivation)
{
    // The explicit lengths keep the zero bytes in the strings. The last message is well formed and
    // refused for its size alone: its argument already fills kMaxActivationBytes, and the verb and
    // two zeros add 10 bytes.
    const std::string notActivations[] = {
        std::string(),
        std::string("activate"),             // not ended
        std::string("open\0x\0", 7),          // another verb
        std::string("activate\0x", 10),       // last argument not ended
        std::string("activate\0", 9) + std::string(kMaxActivationBytes, 'a') + std::string("\0", 1),
    };
    for (const std::string &message : notActivations)
        CHECK(!decodeActivation(message).has_value());
}

CORE_TEST_MAIN()

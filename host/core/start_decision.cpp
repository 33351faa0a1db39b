#include "host/core/start_decision.h"

namespace hostcore {

namespace {

constexpr std::string_view kActivate = "activate";

// The activation server of this instance; when the name is taken and nobody
// answers on it, it was left behind by an instance that crashed.
bool listenRemovingStale(InstanceOps &ops)
{
    if (ops.listenForActivation())
        return true;
    ops.removeStaleServer();
    return ops.listenForActivation();
}

} // namespace

StartOutcome decideStart(InstanceOps &ops, const std::vector<std::string> &arguments)
{
    switch (ops.acquireLock()) {
    case InstanceLock::failed:
        return {StartDecision::failed, false};
    case InstanceLock::alreadyHeld:
        // The other instance may still be starting and not listen yet: its
        // window, when it has one, is activated directly.
        ops.allowForegroundHandOff();
        if (!ops.sendActivation(arguments))
            ops.activateWindowByTitle();
        return {StartDecision::handedOver, false};
    case InstanceLock::acquired:
        // Activation is a convenience: without its server this instance
        // still runs.
        return {StartDecision::run, listenRemovingStale(ops)};
    case InstanceLock::notUsed:
        break;
    }
    if (ops.listenForActivation())
        return {StartDecision::run, true};
    if (ops.sendActivation(arguments))
        return {StartDecision::handedOver, false};
    ops.removeStaleServer();
    return {StartDecision::run, ops.listenForActivation()};
}

std::string encodeActivation(const std::vector<std::string> &arguments)
{
    std::string message(kActivate);
    message.push_back('\0');
    for (const std::string &argument : arguments) {
        // An argument never holds a NUL: it came from a C string.
        message.append(argument.c_str());
        message.push_back('\0');
    }
    return message;
}

std::optional<std::vector<std::string>> decodeActivation(const std::string &message)
{
    if (message.size() > kMaxActivationBytes || message.empty() || message.back() != '\0')
        return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < message.size()) {
        const std::size_t end = message.find('\0', start);
        parts.emplace_back(message, start, end - start);
        start = end + 1;
    }
    if (parts.empty() || parts.front() != kActivate)
        return std::nullopt;
    parts.erase(parts.begin());
    return parts;
}

} // namespace hostcore

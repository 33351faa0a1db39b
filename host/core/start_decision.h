#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hostcore {

// What the system says about the single-instance lock.
enum class InstanceLock {
    acquired,     // this process holds it: no other instance runs
    alreadyHeld,  // another instance holds it
    failed,       // the lock could not be created
    notUsed,      // this system has no lock: the activation server decides alone
};

// The system operations that decide whether this process starts. Windows
// takes a named mutex and activates the running instance through a per-user
// local server (falling back to its window); Linux has the local server alone.
class InstanceOps
{
public:
    virtual ~InstanceOps() = default;

    virtual InstanceLock acquireLock() = 0;
    // Starts the per-user server through which later instances activate this
    // one. False when the name is taken.
    virtual bool listenForActivation() = 0;
    // Hands the activation and the arguments to the running instance. True
    // when that instance took them.
    virtual bool sendActivation(const std::vector<std::string> &arguments) = 0;
    // Removes a server name left behind by an instance that ended abruptly.
    virtual void removeStaleServer() = 0;
    // Lets the running instance bring its window to the front.
    virtual void allowForegroundHandOff() = 0;
    // Restores (when minimised) and focuses the running instance's window
    // titled "Halvora". False when there is no such window.
    virtual bool activateWindowByTitle() = 0;
};

enum class StartDecision {
    run,          // this is the instance: open the window
    handedOver,   // another instance runs and was told: exit with code 0
    failed,       // the lock could not be created: exit with code 1
};

struct StartOutcome {
    StartDecision decision = StartDecision::failed;
    // Whether this instance listens for later instances.
    bool listening = false;

    int exitCode() const { return decision == StartDecision::failed ? 1 : 0; }
    bool operator==(const StartOutcome &) const = default;
};

// Decides, before any window or service exists, whether this process starts.
StartOutcome decideStart(InstanceOps &ops, const std::vector<std::string> &arguments);

// The activation message: "activate" and the arguments, each ended by a NUL.
std::string encodeActivation(const std::vector<std::string> &arguments);
// Its arguments, or nothing when the bytes are not an activation message.
std::optional<std::vector<std::string>> decodeActivation(const std::string &message);

// Largest activation message a running instance reads.
inline constexpr std::size_t kMaxActivationBytes = 64 * 1024;

} // namespace hostcore

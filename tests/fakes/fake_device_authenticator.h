#pragma once

#include "core/promise.h"
#include "platform/device_authenticator.h"

#include <QList>
#include <QString>

#include <memory>

// A scriptable platform authenticator: the availability it reports, the
// outcome of each prompt (queued, or held open until the test answers), and a
// record of every prompt's reason.
class FakeDeviceAuthenticator final : public platform::DeviceAuthenticator
{
public:
    struct Script {
        platform::DeviceAuthAvailability availability = platform::DeviceAuthAvailability::available;
        // Outcomes of the next prompts, in order; when empty a prompt stays open
        // until answer() is called.
        QList<platform::DeviceAuthOutcome> outcomes;
        int availabilityCalls = 0;
        QStringList prompts;
        std::unique_ptr<core::Promise<platform::DeviceAuthOutcome>> open;
    };

    // The script outlives the authenticator (the service owns the fake).
    explicit FakeDeviceAuthenticator(std::shared_ptr<Script> script) : _script(std::move(script)) {}

    core::Task<platform::DeviceAuthAvailability> availability() override
    {
        ++_script->availabilityCalls;
        co_return platform::DeviceAuthAvailability(_script->availability);
    }

    core::Task<platform::DeviceAuthOutcome> authenticate(QString reason) override
    {
        const std::shared_ptr<Script> script = _script;
        script->prompts.append(reason);
        if (!script->outcomes.isEmpty())
            co_return script->outcomes.takeFirst();
        script->open = std::make_unique<core::Promise<platform::DeviceAuthOutcome>>();
        const core::Promise<platform::DeviceAuthOutcome> open = *script->open;
        co_return co_await open.wait();
    }

    // Answers the prompt that is open; false when none is.
    static bool answer(Script &script, platform::DeviceAuthOutcome outcome)
    {
        if (!script.open || script.open->isSettled())
            return false;
        return script.open->resolve(outcome);
    }

private:
    std::shared_ptr<Script> _script;
};

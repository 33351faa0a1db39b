#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

#include <functional>
#include <optional>

// Secrets kept by the operating system (Windows Credential Manager, the Secret
// Service on Linux), never in a file of ours. A read that fails throws; a key
// that was never written reads as none.
class APP_EXPORT SecureStore
{
public:
    virtual ~SecureStore() = default;
    virtual core::Task<std::optional<QString>> read(QString key) = 0;
    virtual core::Task<> write(QString key, QString value) = 0;
    virtual core::Task<> remove(QString key) = 0;
    // False where no store can be reached at all on this computer (a Linux
    // session without a bus has no keyring): every operation would fail.
    virtual bool reachable() const { return true; }
    // Waits while the keyring shows its own unlock prompt (a keyring locked
    // when the program starts) until the person answers it: the time a person
    // takes to type the keyring's password is not a keyring that does not
    // answer. Without such a prompt it returns at once. `promptShown` is
    // called when the prompt is on screen, so the program can say what it
    // waits for. False when the keyring stays locked (its prompt closed):
    // its reads then answer nothing whatever it holds.
    virtual core::Task<bool> unlockPromptAnswered(std::function<void()> promptShown)
    {
        Q_UNUSED(promptShown);
        co_return true;
    }
};

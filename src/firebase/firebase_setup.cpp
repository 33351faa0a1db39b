/*
 * Initialises Firebase once per process and lets many callers wait for that one attempt. The first
 * call stores a shared task in memo(), and later calls await the same task. A caller with a
 * time-out races the task against a timer through its own Race, so running out of time ends only
 * that caller's wait and not the attempt. Failures of the built-in initializer are logged and
 * reported as a bool.
 */
#include "firebase/firebase_setup.h"

#include "config/flavor.h"
#include "config/app_settings.h"
#include "core/scheduler.h"
#include "core/service_locator.h"
#include "firebase/firebase_app.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <coroutine>
#include <memory>

Q_LOGGING_CATEGORY(lcFirebaseSetup, "halvora.firebase")

namespace {

bool initializeFirebaseNow()
{
    try {
        if (FirebaseApp::exists())
            return true;
        const std::optional<FirebaseOptions> options = firebaseOptionsForFlavor();
        if (!options)
            return false;
        FirebaseApp::initializeApp(*options);
        return FirebaseApp::exists();
    } catch (...) {
        // No stack trace exists for a caught C++ exception; the line names the call instead.
        qCWarning(lcFirebaseSetup).noquote()
            << QStringLiteral("Firebase.initializeApp failed: ") + core::errorText(std::current_exception())
                   + QStringLiteral("\n    at initializeFirebase (app/firebase_setup.cpp)");
        return FirebaseApp::exists();
    }
}

core::Task<bool> initializeFirebase()
{
    co_return initializeFirebaseNow();
}

FirebaseInitializer &initializer()
{
    static FirebaseInitializer current = &initializeFirebase;
    return current;
}

std::optional<core::SharedTask<bool>> &memo()
{
    // Keeps a false result as well, so a failed attempt is not repeated by later calls.
    static std::optional<core::SharedTask<bool>> shared;
    return shared;
}

core::Scheduler &scheduler()
{
    if (core::locator().isRegistered<core::Scheduler>())
        return core::locator().get<core::Scheduler>();
    // A caller with a time-out before the services exist (nothing in start-up does).
    return core::defaultScheduler();
}

// The first of two outcomes for one caller: the shared result or its time-out.
struct Race {
    std::optional<bool> result;
    std::coroutine_handle<> waiter;
    core::TimerHandle timer;
    QObject context;

    void settle(bool value)
    {
        // Timer and shared task may both arrive here; the first one decides and the second is
        // ignored.
        if (result)
            return;
        result = value;
        timer.cancel();
        // The exchange empties the waiter, so the coroutine is resumed at most once. With no
        // waiter yet, the stored result is enough, because await_ready() finds it.
        if (auto handle = std::exchange(waiter, {})) {
            // Resume from the event loop, never from inside a timer callback.
            QMetaObject::invokeMethod(&context, [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }
};

// Owns nothing: GCC 12 may destroy a co_await operand twice.
struct RaceAwaiter {
    Race *race;
    bool await_ready() const noexcept { return race->result.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { race->waiter = handle; }
    bool await_resume() const { return *race->result; }
};

core::Task<> settleWithShared(core::SharedTask<bool> shared, std::shared_ptr<Race> race)
{
    const bool value = co_await shared.result();
    race->settle(value);
}

} // namespace

std::optional<FirebaseOptions> firebaseOptionsForFlavor()
{
    switch (F::appFlavor()) {
    case Flavor::prod: {
        const FirebaseOptions &options = AppSettings::current().firebase;
        // Only wholly blank options count as "not used". With just apiKey set they are returned,
        // and initializeApp then throws naming the other five.
        if (options.isEmpty())
            return std::nullopt;
        return options;
    }
    case Flavor::qa:
        // No Firebase project is configured for the testing build.
        return std::nullopt;
    }
    return std::nullopt;
}

core::Task<bool> ensureFirebaseInitialized(std::optional<std::chrono::milliseconds> timeout)
{
    if (!memo())
        memo() = core::SharedTask<bool>(initializer()());
    // A copy of its own, so that a reset of the memo during the wait does not take the task from
    // this caller.
    const core::SharedTask<bool> shared = *memo();
    if (!timeout || shared.isSettled())
        co_return co_await shared.result();

    auto race = std::make_shared<Race>();
    const qint64 ms = timeout->count();
    // The timer's callback holds the race weakly, so a pending timer does not keep it alive after
    // the caller is done.
    std::weak_ptr<Race> weakRace = race;
    race->timer = scheduler().once(ms, [weakRace, ms] {
        if (auto alive = weakRace.lock()) {
            if (alive->result)
                return;
            qCWarning(lcFirebaseSetup).noquote()
                << QStringLiteral("Firebase.initializeApp timed out after %1ms").arg(ms);
            // Even on a time-out the answer is true if an app exists by now.
            alive->settle(FirebaseApp::exists());
        }
    });
    core::spawn(settleWithShared(shared, race), "ensureFirebaseInitialized");
    // The raw pointer is good for the whole wait, since the local shared_ptr lives in this
    // suspended coroutine.
    co_return co_await RaceAwaiter{race.get()};
}

void resetFirebaseMemoForTests(FirebaseInitializer replacement)
{
    // Registered apps stay; unless FirebaseApp::deleteAllForTests() is called too, the built-in
    // initializer finds them and returns true at once.
    memo().reset();
    initializer() = replacement ? replacement : &initializeFirebase;
}

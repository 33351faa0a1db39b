#include "support/running_program.h"

#include "app/app_entry.h"
#include "app/application.h"
#include "app/main_app.h"
#include "config/app_settings.h"
#include "config/flavor.h"
#include "core/clock.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "fakes/fake_pickers.h"
#include "fakes/fake_preferences.h"
#include "fakes/fake_secure_store.h"
#include "fakes/fake_url_launcher.h"
#include "fakes/fake_wake_lock.h"
#include "firebase/firebase_app.h"
#include "firebase/firebase_setup.h"
#include "platform/main_window.h"
#include "services/patient_side/intake_draft_store.h"
#include "support/person_walk.h"
#include "support/run_sync.h"
#include "time/clinic_time.h"
#include "ui/widgets/common/app_skeleton.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>

namespace testing_support {

namespace {

// The computer the program now running stands on, when the test keeps one.
ThisComputer *runningOn = nullptr;

// The keychain of the computer, lent to one run of the program.
class LentSecureStore final : public SecureStore
{
public:
    explicit LentSecureStore(SecureStore &store) : _store(store) {}
    core::Task<std::optional<QString>> read(QString key) override { return _store.read(std::move(key)); }
    core::Task<> write(QString key, QString value) override { return _store.write(std::move(key), std::move(value)); }
    core::Task<> remove(QString key) override { return _store.remove(std::move(key)); }
    bool reachable() const override { return _store.reachable(); }
    core::Task<bool> unlockPromptAnswered(std::function<void()> promptShown) override
    {
        return _store.unlockPromptAnswered(std::move(promptShown));
    }

private:
    SecureStore &_store;
};

// The preferences of the computer, lent to one run of the program.
class LentPreferences final : public platform::Preferences
{
public:
    explicit LentPreferences(platform::Preferences &preferences) : _preferences(preferences) {}
    std::optional<QString> readString(const QString &key) const override { return _preferences.readString(key); }
    void writeString(const QString &key, const QString &value) override { _preferences.writeString(key, value); }

private:
    platform::Preferences &_preferences;
};

SecureStore *locatorSecureStore()
{
    return core::locator().isRegistered<SecureStore>() ? &core::locator().get<SecureStore>() : nullptr;
}

// Right after the locator is filled: nothing of the test may reach the
// machine's keychain, settings, browser or file dialogs.
core::Task<> keepToTheTest()
{
    core::ServiceLocator &locator = core::locator();
    if (runningOn) {
        locator.replace<SecureStore>(new LentSecureStore(runningOn->keychain));
        locator.replace<IntakeDraftStore>(new IntakeDraftStore(
            IntakeDraftStore::Options{runningOn->appData.path() + QStringLiteral("/intake_drafts"), &locatorSecureStore}));
        locator.replace<platform::Preferences>(new LentPreferences(runningOn->preferences));
    } else {
        locator.replace<SecureStore>(new FakeSecureStore);
        locator.replace<platform::Preferences>(new FakePreferences);
    }
    // The test's clock, which the stand-in reads too (starting_moment.h).
    locator.replace<core::Clock>(new ClockView(testClock()));
    locator.replace<platform::UrlLauncher>(new FakeUrlLauncher);
    locator.replace<WakeLock>(new FakeWakeLock);
    locator.replace<ImagePicker>(new FakeImagePicker);
    locator.replace<FilePicker>(new FakeFilePicker);
    co_return;
}

QList<BootstrapStep> testSteps()
{
    QList<BootstrapStep> steps;
    for (const BootstrapStep &step : bootstrapSteps()) {
        steps << step;
        if (QByteArray(step.name) == "setupLocator")
            steps << BootstrapStep{"keepToTheTest", &keepToTheTest};
    }
    return steps;
}

} // namespace

ThisComputer::ThisComputer(const QDateTime &moment)
{
    startAt(moment);
    server = std::make_unique<DevServer>();
    server->listen();
}

RunningProgram::RunningProgram(QSize size, const QDateTime &moment)
{
    startAt(moment);
    _server = std::make_unique<DevServer>();
    _serverInUse = _server.get();
    _server->listen();
    start(size);
    spinUntil([this] { return currentRoute() == QStringLiteral("/login-view"); });
}

RunningProgram::RunningProgram(ThisComputer &computer, QSize size) : _serverInUse(computer.server.get())
{
    runningOn = &computer;
    start(size);
    spinUntil([this] {
        const QString route = currentRoute();
        return !route.isEmpty() && route != QStringLiteral("/startup-view");
    });
}

void RunningProgram::start(QSize size)
{
    // The program keeps what must outlive it (recordings still to send,
    // unsaved note texts, drafts) in its data folder. Each program gets a
    // folder of its own, or its computer's: a folder shared by the tests of
    // a suite, or by an earlier run, shows their leftovers to this one (a
    // recording another test left unsent lists here as waiting for a key
    // this keychain never had). Qt's test mode would put every suite's data
    // under one folder of HOME whatever XDG_DATA_HOME says, so it stays off.
    QStandardPaths::setTestModeEnabled(false);
    QString dataHome;
    if (runningOn) {
        dataHome = runningOn->appData.path();
    } else {
        _appData = std::make_unique<QTemporaryDir>();
        dataHome = _appData->path();
    }
    if (qEnvironmentVariableIsSet("XDG_DATA_HOME"))
        _dataHomeBefore = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome + QStringLiteral("/share")));
    core::locator().reset();
    ClinicTime::setClock(&testClock());
    AppSettings settings = AppSettings::defaults();
    settings.apiBaseUrl = _serverInUse->baseUrl().toString();
    AppSettings::setCurrentForTests(settings);

    _window = std::make_unique<QMainWindow>();
    _window->resize(size);
    setMainWindow(_window.get());
    QMainWindow *window = _window.get();
    runSync(programBody(window, testSteps(), [window] { window->show(); }), 20000);
}

RunningProgram::~RunningProgram()
{
    // Let the start-up page finish its checks before its services go.
    spinUntil([this] { return currentRoute() != QStringLiteral("/startup-view"); });
    _window.reset();
    setMainWindow(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    core::locator().reset();
    Application::clearErrorHandlersForTests();
    core::setUnhandledErrorSink({});
    AppSettings::resetForTests();
    ClinicTime::setClock(nullptr);
    if (_dataHomeBefore)
        qputenv("XDG_DATA_HOME", *_dataHomeBefore);
    else
        qunsetenv("XDG_DATA_HOME");
    F::resetForTests();
    FirebaseApp::deleteAllForTests();
    resetFirebaseMemoForTests();
    runningOn = nullptr;
}

MainApp *RunningProgram::root() const
{
    return _window ? _window->findChild<MainApp *>() : nullptr;
}

core::NavigationService &RunningProgram::navigation() const
{
    return core::locator().get<core::NavigationService>();
}

QString RunningProgram::currentRoute() const
{
    if (!core::locator().isCreated<core::NavigationService>())
        return {};
    return navigation().currentRoute();
}

bool RunningProgram::signIn(const char *email)
{
    // Through the sign-in page, as a person does: what the page starts after
    // a sign-in (the chat session with its live messages, the patient's
    // details for an intake) is then running as in the program.
    PersonWalk walk(_window.get(), 20000);
    if (!walk.waitFor(QStringLiteral("login-email")) || !walk.click(QStringLiteral("login-email"))
        || !walk.click(QStringLiteral("login-email-field")) || !walk.type(QString::fromLatin1(email))
        || !walk.click(QStringLiteral("login-password-field")) || !walk.type(QString::fromLatin1(devdemo::password))
        || !walk.click(QStringLiteral("login-submit")))
        return false;
    return walk.waitFor([this] {
        const QString route = currentRoute();
        return !route.isEmpty() && route != QStringLiteral("/login-view") && route != QStringLiteral("/startup-view");
    }, QStringLiteral("the first page after signing in"));
}

bool RunningProgram::open(const QString &route, const QVariant &arguments)
{
    // The test moves on to its next page: what the last one left typed is
    // not a person's to keep.
    navigation().clearStackAndShow(route, arguments, core::Leaving::decided);
    return spinUntil([&] { return currentRoute() == route && navigation().currentPage(); });
}

bool RunningProgram::waitForQuiet(int quietMs, int timeoutMs)
{
    qsizetype seen = -1;
    QElapsedTimer quiet;
    const bool quietServer = QTest::qWaitFor(
        [&] {
            const qsizetype now = _serverInUse->requests().size();
            if (now != seen) {
                seen = now;
                quiet.restart();
            }
            return quiet.elapsed() > quietMs;
        },
        timeoutMs);
    // The answers reach the page: no shown part of it is a loading sample.
    QPointer<QMainWindow> shown = window();
    const bool loaded = spinUntil([shown] {
        if (!shown)
            return true;
        for (const AppSkeleton *skeleton : shown->findChildren<AppSkeleton *>())
            if (skeleton->isLoading() && skeleton->isVisible())
                return false;
        return true;
    });
    return quietServer && loaded;
}

} // namespace testing_support

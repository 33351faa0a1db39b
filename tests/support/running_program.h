#pragma once

// The whole program as the host starts it (start-up steps, the services of
// the locator, the main window with the shell, the route table and the
// overlays), against an in-process stand-in back-end with its demo practice
// over loopback, on real time from the test's moment (starting_moment.h): the
// program and the stand-in share a clock that starts at the moment given (the
// default one otherwise). Only what reaches outside the test is replaced:
// the keychain, the stored preferences, the browser, the file and photo
// pickers, the wake lock and the clock. For walks with PersonWalk.

#include "dev_server.h"
#include "fakes/fake_preferences.h"
#include "fakes/fake_secure_store.h"
#include "support/starting_moment.h"

#include <QMainWindow>
#include <QSize>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class MainApp;

namespace core {
class NavigationService;
}

namespace testing_support {

// What outlives the program on one computer, for tests that close it and
// start it again: the stand-in back-end, the keychain, the program's stored
// preferences and its data folder. Its clock starts at `moment` and runs on
// across the programs started on it.
struct ThisComputer {
    explicit ThisComputer(const QDateTime &moment = defaultMoment());
    std::unique_ptr<DevServer> server;
    FakeSecureStore keychain;
    FakePreferences preferences;
    QTemporaryDir appData;
};

class RunningProgram
{
public:
    // Starts the program in a window of `size`, with the stand-in and the
    // program at `moment`, and waits for the sign-in page.
    explicit RunningProgram(QSize size = QSize(1280, 800), const QDateTime &moment = defaultMoment());
    // Starts the program on `computer` (which it leaves as it finds it when it
    // closes) and waits for the first page after start-up: the sign-in page,
    // or the account's page when a session was kept.
    explicit RunningProgram(ThisComputer &computer, QSize size = QSize(1280, 800));
    ~RunningProgram();
    RunningProgram(const RunningProgram &) = delete;
    RunningProgram &operator=(const RunningProgram &) = delete;

    DevServer &server() { return *_serverInUse; }
    QMainWindow *window() const { return _window.get(); }
    MainApp *root() const;
    core::NavigationService &navigation() const;
    QString currentRoute() const;

    // Signs in on the sign-in page with the demo password, clicking and
    // typing as a person does, and follows the program to the first page
    // after sign-in; false when it did not get there.
    bool signIn(const char *email = devdemo::therapistEmail);
    // Shows `route` as the only page and waits for it.
    bool open(const QString &route, const QVariant &arguments = {});
    // Until the stand-in has had no request for `quietMs` and no loading
    // sample shows on the window: the screen's data is in. A quiet server
    // alone is not enough, as an answer can still be on its way to the page
    // when the machine is busy. False when requests still came after
    // `timeoutMs`, or a sample still showed after the shared wait.
    bool waitForQuiet(int quietMs = 150, int timeoutMs = 3000);

private:
    void start(QSize size);

    std::unique_ptr<DevServer> _server;
    DevServer *_serverInUse = nullptr;
    // The program's data folder when no computer lends one: its own, gone
    // with it. Declared before the window, so it outlives the program.
    std::unique_ptr<QTemporaryDir> _appData;
    std::optional<QByteArray> _dataHomeBefore;
    std::unique_ptr<QMainWindow> _window;
};

} // namespace testing_support

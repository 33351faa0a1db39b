/*
 * Checks how AppLifecycle turns window and application events into steps along the states Resumed,
 * Inactive, Hidden and Paused, with Detached at the end, and how it holds back a window's close
 * until its handlers agree. Each test gets a new instance whose reports are collected in _seen.
 * The window tests pass a real widget to watch and then change it or send application signals by
 * hand. The close test answers its handlers through Completion objects and spins the event loop
 * until the outcome shows.
 */
#include "core/app_lifecycle.h"

#include "core/completion.h"
#include "support/run_sync.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

using core::AppLifecycle;
using core::AppLifecycleState;
using State = core::AppLifecycleState;

// Lets a list of states be a test data column. The macro has to stand outside any namespace and
// before the first use of the type.
Q_DECLARE_METATYPE(QList<core::AppLifecycleState>)

class TestAppLifecycle : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppLifecycle> _lifecycle;
    // States in the order reported since the last clear, so a test can compare the whole path and
    // not just where it ended.
    QList<State> _seen;

private slots:
    void init()
    {
        _lifecycle = std::make_unique<AppLifecycle>();
        _seen.clear();
        connect(_lifecycle.get(), &AppLifecycle::stateChanged, this, [this](State state) { _seen << state; });
    }

    // The watched windows are locals of the test functions, so they are destroyed before the
    // lifecycle that watches them.
    void cleanup() { _lifecycle.reset(); }

    void setStatePassesThroughTheStatesBetween_data()
    {
        QTest::addColumn<State>("from");
        QTest::addColumn<State>("to");
        QTest::addColumn<QList<State>>("expected");
        // The expected list leaves out the starting state and includes the target.
        QTest::newRow("to the background") << State::Resumed << State::Paused
                                           << QList<State>{State::Inactive, State::Hidden, State::Paused};
        QTest::newRow("back from it") << State::Paused << State::Resumed
                                      << QList<State>{State::Hidden, State::Inactive, State::Resumed};
        QTest::newRow("minimised after losing focus") << State::Inactive << State::Paused
                                                      << QList<State>{State::Hidden, State::Paused};
        QTest::newRow("focus only") << State::Resumed << State::Inactive << QList<State>{State::Inactive};
        // Quitting is the exception to the stepping: Detached is reported alone, without the
        // states between.
        QTest::newRow("quit") << State::Resumed << State::Detached << QList<State>{State::Detached};
        QTest::newRow("no change") << State::Hidden << State::Hidden << QList<State>{};
    }

    void setStatePassesThroughTheStatesBetween()
    {
        QFETCH(State, from);
        QFETCH(State, to);
        QFETCH(QList<State>, expected);
        _lifecycle->setState(from);
        // Reaching the starting state can itself report steps, and those must not count towards
        // the result.
        _seen.clear();
        _lifecycle->setState(to);
        QCOMPARE(_seen, expected);
        QCOMPARE(_lifecycle->state(), to);
    }

    void minimisingAndRestoringTheWindow()
    {
        QWidget window;
        window.show();
        _lifecycle->watch(&window);

        window.showMinimized();
        // Exactly three states also shows that watching a window that was already visible reported
        // nothing. The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        QCOMPARE(_seen, (QList<State>{State::Inactive, State::Hidden, State::Paused}));
        // Focus news while minimised changes nothing: the window is still in the background.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(_lifecycle->state(), State::Paused);
        _seen.clear();

        window.showNormal();
        QCOMPARE(_seen, (QList<State>{State::Hidden, State::Inactive, State::Resumed}));
        _seen.clear();

        // Hiding the window takes the same path as minimising it, and showing it again takes the
        // same path back.
        window.hide();
        QCOMPARE(_seen, (QList<State>{State::Inactive, State::Hidden, State::Paused}));
        _seen.clear();
        window.show();
        QCOMPARE(_seen, (QList<State>{State::Hidden, State::Inactive, State::Resumed}));
    }

    void focusElsewhereIsOnlyInactive()
    {
        QWidget window;
        window.show();
        _lifecycle->watch(&window);
        // Sending the signal by hand keeps the test independent of real focus changes in the
        // window system. The window stays visible, so Hidden must not appear.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(_seen, QList<State>{State::Inactive});
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(_seen, (QList<State>{State::Inactive, State::Resumed}));
    }

    void quittingDetaches()
    {
        QWidget window;
        _lifecycle->watch(&window);
        // aboutToQuit is a private signal and cannot be emitted from here, so it is invoked by
        // name. The direct connection makes its effect visible on the next line.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QCOMPARE(_seen, QList<State>{State::Detached});
        window.show();
        window.showMinimized();
        // Detached is final: showing and minimising the window afterwards must not move the state.
        QCOMPARE(_lifecycle->state(), State::Detached);
    }

    // A close is refused at first while the handlers are asked one after another. One refusal ends
    // the request; when all have agreed, the window is closed without a second call to close().
    void closeWaitsForEveryHandler()
    {
        QWidget window;
        window.show();
        _lifecycle->watch(&window);
        QStringList asked;
        core::Completion<bool> recording;
        core::Completion<bool> uploads;
        // Returns a function that removes the handler. Ignoring it, as the next registration does,
        // leaves the handler in place.
        const auto removeFirst = _lifecycle->addCloseRequestHandler([&] {
            asked << "recording";
            return recording.result();
        });
        _lifecycle->addCloseRequestHandler([&] {
            asked << "uploads";
            return uploads.result();
        });

        // First attempt: the first handler keeps the window open.
        QVERIFY(!window.close());
        QVERIFY(!window.close()); // a second click while asking asks nobody again
        QVERIFY(_lifecycle->isCloseRequestRunning());
        recording.complete(false);
        QVERIFY(testing_support::spinUntil([&] { return !_lifecycle->isCloseRequestRunning(); }));
        // Gives a wrongly queued close the chance to run before the window is checked.
        QCoreApplication::processEvents();
        // "uploads" is missing because the refusal stopped the round before the second handler.
        QCOMPARE(asked, QStringList{"recording"});
        QVERIFY(window.isVisible());

        // Second attempt: both agree and the window closes.
        recording = core::Completion<bool>();
        // The handler refers to the variable, so this attempt waits on the new completion assigned
        // above and not on the one already answered.
        QVERIFY(!window.close());
        recording.complete(true);
        // One entry from the first attempt plus two from this one: uploads is asked only after
        // recording has agreed.
        QVERIFY(testing_support::spinUntil([&] { return asked.size() == 3; }));
        QVERIFY(window.isVisible());
        uploads.complete(true);
        QVERIFY(testing_support::spinUntil([&] { return window.isHidden(); }));
        QCOMPARE(asked, (QStringList{"recording", "recording", "uploads"}));

        // A removed handler is not asked; one that answers at once still closes.
        window.show();
        removeFirst();
        // The uploads completion has already answered true, yet close() still returns false and
        // the window goes away a little later.
        QVERIFY(!window.close());
        QVERIFY(testing_support::spinUntil([&] { return window.isHidden(); }));
        QCOMPARE(asked, (QStringList{"recording", "recording", "uploads", "uploads"}));
    }

    void closeWithoutHandlersIsImmediate()
    {
        QWidget window;
        window.show();
        _lifecycle->watch(&window);
        QVERIFY(window.close());
        QVERIFY(window.isHidden());
    }
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestAppLifecycle)
#include "test_app_lifecycle.moc"

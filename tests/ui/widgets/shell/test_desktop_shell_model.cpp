/*
 * Drives a DesktopShellModel through a real overlay window, with fake services and a hand-moved
 * clock, and checks account data, credits, Ctrl+K search and section changes. Qt Test runs init()
 * and cleanup() around each test function and each data row, so counters and fakes start fresh. A
 * test first adjusts the fakes and shows a route, then calls model(), which builds the model on
 * first use and lets it pick up the route already showing. Later route changes go through show()
 * or push(), which also run the event loop so that the model has reacted before the assertions.
 */
#include "core/dialog_service.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_shell_services.h"
#include "support/overlay_window.h"
#include "support/run_sync.h"
#include "ui/widgets/shell/desktop_shell_model.h"
#include "ui/widgets/shell/navigation_route_source.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using core::DialogCompleter;
using core::DialogRequest;
using core::DialogResponse;
using testing_support::OverlayWindow;
using testing_support::spinUntil;
using testing_support::start;

namespace {

// Route tracking of the test window with the editors' leave guards as the
// test sets them.
class GuardedRouteSource final : public NavigationRouteSource
{
public:
    using NavigationRouteSource::NavigationRouteSource;

    // Answer handed to the model when it asks to leave. True by default, so tests that are not
    // about guards navigate freely.
    bool mayLeave = true;
    // Number of times the model asked, which lets a test tell "allowed" apart from "not
    // consulted".
    int asked = 0;

    // Answers without awaiting anything. The count goes up before the answer, so a refusal is
    // counted too.
    core::Task<bool> confirmLeave() override
    {
        ++asked;
        co_return mayLeave;
    }
};

} // namespace

// Fixture and tests in one class. The model receives raw pointers to the members here, so they
// have to be in place before model() is first called and must outlive the model.
class TestDesktopShellModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<OverlayWindow> _ui;
    // Works on _ui->host, so it is created after the window and released before it.
    std::unique_ptr<core::DialogService> _dialogs;
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<FakeShellServices> _services;
    std::unique_ptr<GuardedRouteSource> _routes;
    // Stays null until model() is called, which leaves a test free to change services, guards or
    // dialogs beforehand.
    std::unique_ptr<DesktopShellModel> _model;
    int _palettesBuilt = 0;
    // Completer of the most recently built palette. Calling it plays the part of the user choosing
    // something.
    DialogCompleter _paletteCompleter;
    DialogRequest _paletteRequest;

    // Returns the test's single model, building it on the first call. A route shown earlier is
    // picked up by init(), so show() may come before this. withServices counts only on that first
    // call; later calls return the existing model whatever is passed.
    DesktopShellModel &model(bool withServices = true)
    {
        if (!_model) {
            _model = std::make_unique<DesktopShellModel>(DesktopShellModel::Dependencies{
                _routes.get(), &_ui->navigation, _dialogs.get(), withServices ? _services.get() : nullptr,
                _clock.get()});
            _model->init();
        }
        return *_model;
    }

    // Shows the route alone and lets the shell hear of it.
    void show(const QString &route)
    {
        // Replaces the whole stack, unlike push(), which keeps the pages below.
        _ui->navigation.clearStackAndShow(route);
        settle();
    }
    // Starts the navigation without waiting for its task, since that may not finish while the page
    // stays open. The event passes in settle() carry it far enough to show the page.
    void push(const QString &route)
    {
        start(_ui->navigation.navigateTo(route));
        settle();
    }
    // Lets queued signals and resumed coroutines run. It waits for no condition, so results that
    // may take longer are awaited with spinUntil instead.
    static void settle()
    {
        // One pass can post events that only a later pass delivers, hence several in a row.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Sends the key to the window itself unless a target is given, so no text field has to hold
    // the focus.
    void pressCtrlK(QWidget *target = nullptr)
    {
        QTest::keyClick(target ? target : _ui->window.get(), Qt::Key_K, Qt::ControlModifier);
        settle();
    }
    // Finds the palette by the object name of its dialog frame, "dialog-" followed by the dialog
    // type. Hidden frames are skipped, so a palette that is closed but not yet deleted does not
    // count as open. Returns null when none is visible.
    QWidget *openPalette() const
    {
        for (QWidget *frame : _ui->host->findChildren<QWidget *>(
                 QStringLiteral("dialog-%1").arg(DesktopShellModel::kSearchPaletteDialogType)))
            if (frame->isVisible())
                return frame;
        return nullptr;
    }

private slots:
    // The order follows the dependencies: the window first, then the dialog service on its host
    // and the route source on its navigation. The model is deliberately not built here.
    void init()
    {
        // Set before the window and the dialog service are constructed, so that it is already in
        // the environment when they start.
        qputenv("HALVORA_NO_ANIMATIONS", "1");
        _ui = std::make_unique<OverlayWindow>(QSize(1200, 800));
        _dialogs = std::make_unique<core::DialogService>(_ui->host);
        _palettesBuilt = 0;
        // Registers a bare widget in place of the real palette. It keeps the request and the
        // completer, so a test can inspect how the palette was asked for and decide what it
        // answers.
        _dialogs->registerCustomDialogBuilders(
            {{DesktopShellModel::kSearchPaletteDialogType,
              [this](const DialogRequest &request, DialogCompleter completer) -> QWidget * {
                  ++_palettesBuilt;
                  _paletteRequest = request;
                  _paletteCompleter = completer;
                  auto *palette = new QWidget;
                  palette->setFixedSize(400, 300);
                  return palette;
              }}});
        _clock = std::make_unique<FakeScheduler>();
        _services = std::make_unique<FakeShellServices>();
        _services->profile = ShellProfile{QStringLiteral("Ana"), QStringLiteral("Pérez"), {}};
        // The default balance is 12.5, with 7 used out of 10, which the model reports as 70
        // percent consumed.
        _services->credits = ShellCredits{12.5, 7, 10};
        _routes = std::make_unique<GuardedRouteSource>(&_ui->navigation);
    }

    // Releases the model first because it holds pointers to everything else. The route source and
    // the dialog service go before the window whose navigation and host they use.
    void cleanup()
    {
        _model.reset();
        _routes.reset();
        _dialogs.reset();
        _ui.reset();
        _services.reset();
        _clock.reset();
    }

    void theFirstShellRouteLoadsAccountRequestsAndCredits()
    {
        show(QStringLiteral("/login-view"));
        DesktopShellModel &shell = model();
        QVERIFY(!shell.shellActive());
        // The sum is zero only if none of the three requests was made, so a single comparison
        // covers them all.
        QCOMPARE(_services->profileRequests + _services->pendingRefreshes + _services->creditsRequests, 0);
        // A dash stands in for a balance or initials that are not known yet.
        QCOMPARE(shell.creditsLabel(), QStringLiteral("—"));
        QCOMPARE(shell.initials(), QStringLiteral("—"));

        show(QStringLiteral("/today-view"));
        QVERIFY(shell.shellActive());
        QVERIFY(spinUntil([&] { return shell.creditBalance().has_value(); }));
        QCOMPARE(_services->profileRequests, 1);
        QCOMPARE(_services->pendingRefreshes, 1);
        QCOMPARE(_services->creditsRequests, 1);
        QCOMPARE(shell.accountName(), QStringLiteral("Ana Pérez"));
        QCOMPARE(shell.initials(), QStringLiteral("AP"));
        // The label uses a decimal comma, so 12.5 reads "12,5"; whole balances such as 40 show no
        // decimals.
        QCOMPARE(shell.creditsLabel(), QStringLiteral("12,5 disponibles"));
        QCOMPARE(shell.consumedPercent(), 70);

        // Moving between shell routes does not load the account again.
        push(QStringLiteral("/patient-detail-view"));
        QCOMPARE(_services->profileRequests, 1);
        QCOMPARE(_services->pendingRefreshes, 1);
        // A detail page counts towards the section it belongs to, here the patients section,
        // although it is not that section's root.
        QCOMPARE(shell.currentSection(), DesktopSection(DesktopSection::pacientes));
    }

    // The route alone is not enough to activate the shell. With a patient session even a shell
    // route leaves it inactive, asks for no credits and leaves Ctrl+K to others.
    void aPatientSessionNeverActivatesTheShell()
    {
        _services->patientSession = true;
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        QVERIFY(!shell.shellActive());
        QCOMPARE(_services->creditsRequests, 0);
        QVERIFY(!shell.wouldTakeKey(Qt::Key_K, Qt::ControlModifier));
        pressCtrlK();
        QCOMPARE(_palettesBuilt, 0);
    }

    // The expected count includes the first request made on activation. The limit ends exactly at
    // 60,000 ms: at 59,999 the count stays 1, at 60,000 it becomes 2.
    void creditsAreAskedAtMostOncePerMinute_data()
    {
        QTest::addColumn<qint64>("laterMs");
        QTest::addColumn<int>("requests");
        QTest::newRow("30 s later") << qint64(30'000) << 1;
        QTest::newRow("just under a minute") << qint64(59'999) << 1;
        QTest::newRow("a minute") << qint64(60'000) << 2;
        QTest::newRow("61 s later") << qint64(61'000) << 2;
    }
    void creditsAreAskedAtMostOncePerMinute()
    {
        QFETCH(qint64, laterMs);
        QFETCH(int, requests);
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        QVERIFY(spinUntil([&] { return shell.creditBalance().has_value(); }));
        QCOMPARE(_services->creditsRequests, 1);

        // The clock moves before the route change because the change is what makes the model
        // compare times; advancing alone triggers no request in this test.
        _clock->advance(laterMs);
        push(QStringLiteral("/agenda-view"));
        QCOMPARE(_services->creditsRequests, requests);
    }

    // Credits bought on the web and read by "Mis créditos": the sidebar shows
    // that balance at once, with no route change and no request of its own.
    void aBalanceReadElsewhereReachesTheSidebar()
    {
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        QVERIFY(spinUntil([&] { return shell.creditBalance().has_value(); }));
        QCOMPARE(shell.creditsLabel(), QStringLiteral("12,5 disponibles"));
        const int requests = _services->creditsRequests;
        // The signal is raised directly and checked without running the event loop, so the model
        // has to take the balance over within the emit itself.
        emit _services->creditsLoaded(ShellCredits{112.5, 7, 110});
        QCOMPARE(shell.creditsLabel(), QStringLiteral("112,5 disponibles"));
        QCOMPARE(_services->creditsRequests, requests);
    }

    // A failed answer leaves creditsFetchedAt() empty, which lifts the one-minute limit. The retry
    // therefore happens after only 1 second, where a successful first answer would have blocked
    // it.
    void aFailedCreditsRequestIsTriedAgainOnTheNextRouteChange()
    {
        // An empty optional makes the fake's credits request fail.
        _services->credits.reset();
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        QVERIFY(spinUntil([&] { return !shell.creditsFetchedAt().has_value(); }));
        QCOMPARE(_services->creditsRequests, 1);
        QCOMPARE(shell.creditsLabel(), QStringLiteral("—"));

        // The last value is 0, so there is no total to divide by. consumedPercent() has to give 0
        // here, although 3 were used.
        _services->credits = ShellCredits{3, 3, 0};
        _clock->advance(1'000);
        push(QStringLiteral("/agenda-view"));
        QVERIFY(spinUntil([&] { return shell.creditBalance().has_value(); }));
        QCOMPARE(_services->creditsRequests, 2);
        QCOMPARE(shell.consumedPercent(), 0);
        QCOMPARE(shell.creditsLabel(), QStringLiteral("3 disponibles"));

        // A later failure keeps what the card showed.
        _services->credits.reset();
        // The second request succeeded, so the limit applies again and a full minute must pass
        // before the route change can ask a third time.
        _clock->advance(60'000);
        push(QStringLiteral("/chat-view"));
        QVERIFY(spinUntil([&] { return !shell.creditsFetchedAt().has_value(); }));
        QCOMPARE(shell.creditsLabel(), QStringLiteral("3 disponibles"));
    }

    // Leaving the shell and returning counts as a new activation. Only 5 seconds have passed, yet
    // both credits and profile are requested again.
    void comingBackFromANonShellRouteRefreshesCreditsAtOnce()
    {
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        QVERIFY(spinUntil([&] { return shell.creditBalance().has_value(); }));
        show(QStringLiteral("/login-view"));
        QVERIFY(!shell.shellActive());
        _clock->advance(5'000);
        show(QStringLiteral("/today-view"));
        QCOMPARE(_services->creditsRequests, 2);
        QCOMPARE(_services->profileRequests, 2);
    }

    // Holds the second answer back to look at the state in between: the request is already
    // counted, but the old balance of 12.5 stays until the new one of 40 arrives.
    void theLastCreditsAnswerWins()
    {
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        QVERIFY(spinUntil([&] { return shell.creditBalance().has_value(); }));
        core::Completion<bool> gate;
        // The fake waits on this completion before answering, so the test decides when the 40
        // comes through.
        _services->creditsGate = gate;
        _services->credits = ShellCredits{40, 0, 0};
        _clock->advance(60'000);
        push(QStringLiteral("/agenda-view"));
        QCOMPARE(_services->creditsRequests, 2);
        QCOMPARE(shell.creditBalance(), std::optional<double>(12.5));
        gate.complete(true);
        QVERIFY(spinUntil([&] { return shell.creditBalance() == std::optional<double>(40); }));
        QCOMPARE(shell.creditsLabel(), QStringLiteral("40 disponibles"));
    }

    // Rows cover the order of preference: name and surname joined and trimmed, then the user name,
    // then an empty name with a dash for initials.
    void accountName_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("accountName");
        QTest::addColumn<QString>("initials");
        // A null text stands for a missing field.
        QTest::newRow("name with spaces, no surname") << true << "  Ana  " << QString() << QString() << "Ana" << "A";
        QTest::newRow("title, two given names and a surname")
            << true << "Lic. María José" << "Pérez" << QString() << "Lic. María José Pérez" << "MJ";
        // A dot inside a word does not split it, so "lucia.gomez" gives the single initial L.
        QTest::newRow("only a user name") << true << QString() << QString() << "lucia.gomez" << "lucia.gomez" << "L";
        // These fields are present but blank, which has to lead to the user name just as missing
        // fields do.
        QTest::newRow("blank name and surname fall back")
            << true << "   " << "" << "terapeuta1" << "terapeuta1" << "T";
        QTest::newRow("nothing at all") << true << QString() << QString() << QString() << "" << "—";
        QTest::newRow("failed request") << false << QString() << QString() << QString() << "" << "—";
    }
    void accountName()
    {
        QFETCH(bool, answers);
        QFETCH(QString, name);
        QFETCH(QString, surname);
        QFETCH(QString, userName);
        QFETCH(QString, accountName);
        QFETCH(QString, initials);
        // QString() is null while "" is merely empty, so only the former becomes a missing field.
        const auto field = [](const QString &text) { return text.isNull() ? std::nullopt : std::optional<QString>(text); };
        if (answers)
            _services->profile = ShellProfile{field(name), field(surname), field(userName)};
        else
            _services->profile.reset();
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        // Waits for the request rather than for a name, because the rows with no usable name would
        // never show one. settle() then lets the answer arrive.
        QVERIFY(spinUntil([&] { return _services->profileRequests == 1; }));
        settle();
        QCOMPARE(shell.accountName(), accountName);
        QCOMPARE(shell.initials(), initials);
    }

    // The second profile request comes from leaving the shell and returning. It fails, and the
    // name from the first answer must survive it.
    void aFailedProfileKeepsTheEarlierName()
    {
        _services->photo = QStringLiteral("https://cdn.example/ana.png");
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        QVERIFY(spinUntil([&] { return shell.accountName() == QStringLiteral("Ana Pérez"); }));
        QCOMPARE(shell.photoUrl(), std::optional<QString>(QStringLiteral("https://cdn.example/ana.png")));
        _services->profile.reset();
        show(QStringLiteral("/login-view"));
        show(QStringLiteral("/today-view"));
        QCOMPARE(_services->profileRequests, 2);
        QCOMPARE(shell.accountName(), QStringLiteral("Ana Pérez"));
    }

    // Initials come from the first two words that count. Titles are dropped first, so "Dr. Pablo
    // Ruiz" gives PR and "Dr. Lic." has nothing left and gives the dash. Any white space separates
    // words, and "juan carlos perez" stops at JC.
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("one word") << "ana" << "A";
        QTest::newRow("three words") << "juan carlos perez" << "JC";
        QTest::newRow("doctor") << "Dr. Pablo Ruiz" << "PR";
        QTest::newRow("titles only") << "Dr. Lic." << "—";
        QTest::newRow("tabs and new lines") << "\tMara\n  Sol " << "MS";
        QTest::newRow("accented") << "álvaro ñandú" << "ÁÑ";
        // The emoji is not a word that counts, and the title behind it must still be recognised,
        // leaving Valentina and Rodríguez.
        QTest::newRow("emoji first") << QStringLiteral("🌸 Lic. Valentina Rodríguez") << QStringLiteral("VR");
        QTest::newRow("empty") << "" << "—";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(DesktopShellModel::initialsOf(name), initials);
    }

    void badgesFollowTheServices()
    {
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        // Lets the changes caused by the first load pass before the spy is attached, so that it
        // counts what the setters below cause.
        settle();
        QSignalSpy changed(&shell, &DesktopShellModel::changed);
        _services->setPending(3);
        _services->setUnread(150);
        QVERIFY(spinUntil([&] { return changed.count() > 0; }));
        QCOMPARE(shell.pendingRequestsCount(), 3);
        // The model hands out the raw count; any shortening for display is left to whoever draws
        // the badge.
        QCOMPARE(shell.unreadChatCount(), 150);
    }

    void ctrlKOpensOnePaletteEvenWhenPressedTwice()
    {
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        auto *field = _ui->pageField;
        field->setFocus();
        field->setText(QStringLiteral("nota"));
        field->setCursorPosition(0);
        // Both presses are sent without running settle() between them, so the second arrives while
        // the first search is still starting. The model has to remember at once that a search is
        // open.
        QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
        settle();
        QCOMPARE(_palettesBuilt, 1);
        QVERIFY(openPalette());
        QVERIFY(shell.searchOpen());
        QVERIFY(_paletteRequest.barrierDismissible);
        // The key never reached the text field.
        QCOMPARE(field->text(), QStringLiteral("nota"));

        // The open palette is a popup: a further Ctrl+K is left alone.
        QVERIFY(shell.hasPopupOnTop());
        QVERIFY(!shell.wouldTakeKey(Qt::Key_K, Qt::ControlModifier));
        QVERIFY(!shell.onKey(Qt::Key_K, Qt::ControlModifier, true));
    }

    // Any open dialog blocks the shortcut, not just the palette. Once the dialog is gone the same
    // key press works, which shows that the earlier one was refused because of the dialog.
    void ctrlKIsIgnoredWhileADialogIsOpen()
    {
        show(QStringLiteral("/agenda-view"));
        DesktopShellModel &shell = model();
        auto dialog = start(_dialogs->showDialog(DialogRequest{QStringLiteral("Cancelar turno"), {}, QStringLiteral("Sí"), {}, {}, true, 0, {}}));
        settle();
        QVERIFY(shell.hasPopupOnTop());
        pressCtrlK();
        QCOMPARE(_palettesBuilt, 0);
        QVERIFY(!shell.searchOpen());
        // Going back closes the dialog on top and completes its task; the agenda page stays, so
        // the shell is still active for the second press.
        _ui->navigation.back();
        QVERIFY(spinUntil([&] { return dialog->done; }));
        settle();
        pressCtrlK();
        QCOMPARE(_palettesBuilt, 1);
    }

    // Control is required and an added Shift is tolerated. The "repeat" row passes keyDown as
    // false, which must not open a palette.
    void onlyAKeyDownOfCtrlKIsTaken_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("keyDown");
        QTest::addColumn<bool>("taken");
        QTest::newRow("ctrl k") << int(Qt::Key_K) << int(Qt::ControlModifier) << true << true;
        QTest::newRow("ctrl shift k") << int(Qt::Key_K) << int(Qt::ControlModifier | Qt::ShiftModifier) << true << true;
        QTest::newRow("k alone") << int(Qt::Key_K) << int(Qt::NoModifier) << true << false;
        QTest::newRow("alt k") << int(Qt::Key_K) << int(Qt::AltModifier) << true << false;
        QTest::newRow("ctrl j") << int(Qt::Key_J) << int(Qt::ControlModifier) << true << false;
        QTest::newRow("repeat") << int(Qt::Key_K) << int(Qt::ControlModifier) << false << false;
    }
    void onlyAKeyDownOfCtrlKIsTaken()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, keyDown);
        QFETCH(bool, taken);
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        // Calls the handler directly instead of sending a key event, so the return value can be
        // checked along with the palette count.
        QCOMPARE(shell.onKey(key, Qt::KeyboardModifiers(modifiers), keyDown), taken);
        settle();
        QCOMPARE(_palettesBuilt, taken ? 1 : 0);
    }

    void ctrlKOutsideTheShellRoutesIsLeftAlone()
    {
        show(QStringLiteral("/login-view"));
        DesktopShellModel &shell = model();
        QVERIFY(!shell.onKey(Qt::Key_K, Qt::ControlModifier, true));
        pressCtrlK();
        QCOMPARE(_palettesBuilt, 0);
    }

    void aChosenPatientOpensTheirRecord()
    {
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        // Started rather than run to its end, because the search finishes only when the palette
        // answers, which the test does further down.
        auto search = start(shell.openSearch());
        settle();
        QVERIFY(_paletteCompleter);
        _paletteCompleter(DialogResponse{true, QStringLiteral("pac-42")});
        QVERIFY(spinUntil([&] { return search->done; }));
        QVERIFY(!search->error);
        settle();
        QCOMPARE(_services->openedPatients, QStringList{"pac-42"});
        QVERIFY(!shell.searchOpen());
    }

    // Covers the ways a palette can end without a usable patient id. In each of them the search
    // finishes, no patient is opened and the page stack stays as it was.
    void aPaletteClosedWithoutAPatientOpensNothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("barrier") << 0;
        QTest::newRow("empty text") << 1;
        QTest::newRow("not a text") << 2;
        QTest::newRow("no data") << 3;
    }
    void aPaletteClosedWithoutAPatientOpensNothing()
    {
        QFETCH(int, how);
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        auto search = start(shell.openSearch());
        settle();
        QWidget *palette = openPalette();
        QVERIFY(palette);
        switch (how) {
        case 0: {
            auto *scrim = _ui->host->findChild<QWidget *>(QStringLiteral("overlay-scrim"));
            QVERIFY(scrim);
            // Clicks near the corner of the scrim, which closes the palette because its request
            // allows dismissal by the barrier.
            QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(5, 5));
            break;
        }
        case 1:
            _paletteCompleter(DialogResponse{true, QString()});
            break;
        case 2:
            // A number is not accepted as an id, so it must be dropped and not turned into the
            // text "42".
            _paletteCompleter(DialogResponse{true, 42});
            break;
        default:
            _paletteCompleter(DialogResponse{true, {}});
        }
        QVERIFY(spinUntil([&] { return search->done; }));
        QVERIFY(_services->openedPatients.isEmpty());
        QVERIFY(!shell.searchOpen());
        QCOMPARE(_ui->navigation.pageStack(), QStringList{"/today-view"});
    }

    void aFailingPaletteStillFreesCtrlK()
    {
        // Has to happen before model() is called, since the model keeps the pointer it is given at
        // construction.
        _dialogs = std::make_unique<core::DialogService>(_ui->host); // no palette registered
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        auto search = start(shell.openSearch());
        QVERIFY(spinUntil([&] { return search->done; }));
        // The failure reaches the caller of openSearch(), yet the open flag is cleared all the
        // same; otherwise Ctrl+K would stay blocked afterwards.
        QVERIFY(search->error);
        QVERIFY(!shell.searchOpen());
    }

    // With the section's root as the only page there is nothing to leave, so the guards are not
    // even consulted.
    void selectingTheOnlyPageOfItsSectionDoesNothing()
    {
        show(QStringLiteral("/agenda-view"));
        DesktopShellModel &shell = model();
        testing_support::runSync(shell.select(DesktopSection::agenda));
        QCOMPARE(_routes->asked, 0);
        QCOMPARE(_ui->navigation.pageStack(), QStringList{"/agenda-view"});
    }

    // Selecting the current section is not a no-op when a detail page lies on top: the guards are
    // asked and the stack shrinks to the root. Switching from there to another section asks again,
    // which brings the count to 2.
    void selectingAsksTheLeaveGuardsThenShowsTheRootAlone()
    {
        show(QStringLiteral("/agenda-view"));
        push(QStringLiteral("/turno-detalle-view"));
        DesktopShellModel &shell = model();
        QCOMPARE(shell.currentSection(), DesktopSection(DesktopSection::agenda));
        // QPointer turns null once the widget is destroyed, so the test can see that the detail
        // page is deleted and not just hidden.
        QPointer<QWidget> detail = _ui->navigation.currentPage();
        testing_support::runSync(shell.select(DesktopSection::agenda));
        QCOMPARE(_routes->asked, 1);
        QCOMPARE(_ui->navigation.pageStack(), QStringList{"/agenda-view"});
        // Deferred deletions wait for control to return to an event loop, which does not happen
        // inside a test function, so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!detail);

        testing_support::runSync(shell.select(DesktopSection::chat));
        QCOMPARE(_routes->asked, 2);
        QCOMPARE(_ui->navigation.pageStack(), QStringList{"/chat-view"});
    }

    // A refusal leaves both pages in place, including the editor on top, even though the target is
    // another section.
    void aRefusingLeaveGuardKeepsTheStack()
    {
        show(QStringLiteral("/plantillas-nota-view"));
        push(QStringLiteral("/plantilla-nota-editor-view"));
        DesktopShellModel &shell = model();
        _routes->mayLeave = false;
        testing_support::runSync(shell.select(DesktopSection::agenda));
        QCOMPARE(_routes->asked, 1);
        QCOMPARE(_ui->navigation.pageStack(),
                 (QStringList{"/plantillas-nota-view", "/plantilla-nota-editor-view"}));
    }

    void startSessionAsksTheSessionLauncher()
    {
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        shell.startSession();
        QVERIFY(spinUntil([&] { return _services->sessionStarts == 1; }));
    }

    // The services pointer may be null. The shell then activates on the route alone, counts stay
    // 0, credits show the dash and selecting a section still navigates.
    void withoutServicesTheShellStillWorks()
    {
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model(false);
        QVERIFY(shell.shellActive());
        QCOMPARE(shell.pendingRequestsCount(), 0);
        QCOMPARE(shell.unreadChatCount(), 0);
        QCOMPARE(shell.creditsLabel(), QStringLiteral("—"));
        QVERIFY(!shell.creditsFetchedAt());
        testing_support::runSync(shell.select(DesktopSection::chat));
        QCOMPARE(_ui->navigation.currentRoute(), QStringLiteral("/chat-view"));
    }

    void disposingRemovesTheShortcut()
    {
        show(QStringLiteral("/today-view"));
        DesktopShellModel &shell = model();
        // cleanup() still destroys the model later, so dispose() has to leave it in a state that
        // can be destroyed.
        shell.dispose();
        pressCtrlK();
        QCOMPARE(_palettesBuilt, 0);
        // Route changes after disposal are not heard.
        show(QStringLiteral("/chat-view"));
        QCOMPARE(_services->creditsRequests, 1);
    }
};

// Provides main() with the application object that the widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestDesktopShellModel)
#include "test_desktop_shell_model.moc"

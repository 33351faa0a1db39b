// The roads that open, put in place or take away a page from outside the
// page on screen, over a page whose change is on its way to the server: those
// a person asked for (a notice's or a notification's button, the search
// palette's choice, "Nueva sesión", a start while a recording is live) say
// "Esperando la respuesta del servidor…" and are taken once the answer has
// acted on its page; the program's own (an answer, a hub event, a timer) are
// refused without a word and leave the pages as the answer left them.

#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "core/page_hold.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "fakes/fake_scheduler.h"
#include "routing/navigator_state_extension.h"
#include "routing/routes.h"
#include "services/recording/recording_gate.h"
#include "support/run_sync.h"

#include <QStackedWidget>
#include <QTest>

#include <functional>
#include <memory>

using testing_support::spinUntil;

namespace {

const QString kToday = QString::fromLatin1(Routes::todayView);
const QString kHeld = QString::fromLatin1(Routes::nuevoPacienteView);
const QString kAnswered = QString::fromLatin1(Routes::nuevoPacienteListoView);
const QString kRecording = QString::fromLatin1(Routes::sessionRecordingView);

// A road, as its caller takes it.
using Road = std::function<void(core::NavigationService &)>;

void open(core::Task<QVariant> page)
{
    testing_support::start(std::move(page));
}

const std::optional<QString> kId = QStringLiteral("id-1");

Road road(const QString &name)
{
    using core::Asker;
    if (name == u"«Ver nota» of a note's notice" || name == u"a notification's click: a note")
        return [](core::NavigationService &n) { open(NavigatorStateExtension(n, Asker::person).navigateToSessionNoteView(kId)); };
    if (name == u"a notification's click: a message")
        return [](core::NavigationService &n) {
            open(NavigatorStateExtension(n, Asker::person).navigateToChatThreadView({}, kId));
        };
    if (name == u"a notification's click: a booking request")
        return [](core::NavigationService &n) { open(NavigatorStateExtension(n, Asker::person).navigateToBookingRequestView()); };
    if (name == u"the palette's choice")
        return [](core::NavigationService &n) {
            open(NavigatorStateExtension(n, Asker::person).navigateToPatientDetailView(kId));
        };
    if (name == u"«Nueva sesión»")
        return [](core::NavigationService &n) {
            open(NavigatorStateExtension(n, Asker::person)
                     .navigateToSessionRecordingView(models::ModoSesion::microfono, QStringLiteral("Ana")));
        };
    if (name == u"a start while a recording is live")
        return [](core::NavigationService &n) { RecordingGate(n).mayStart(); };
    if (name == u"the program opens a page")
        return [](core::NavigationService &n) { open(NavigatorStateExtension(n).navigateToSessionNoteView(kId)); };
    if (name == u"the program puts a page in its place")
        return [](core::NavigationService &n) { open(NavigatorStateExtension(n).replaceWithTodayView()); };
    if (name == u"the program pops pages")
        return [](core::NavigationService &n) { n.popUntil([](const QString &route) { return route == kToday; }); };
    if (name == u"the program clears the stack")
        return [](core::NavigationService &n) { n.clearStackAndShow(QString::fromLatin1(Routes::agendaView)); };
    return {};
}

} // namespace

class TestPersonRoads : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeScheduler> _time;
    std::unique_ptr<QWidget> _window;
    QStackedWidget *_stack = nullptr;
    core::NavigationService *_navigation = nullptr;
    core::SnackbarService *_snackbars = nullptr;

    QString notice() const { return _snackbars->currentMessage(); }

private slots:
    void init()
    {
        core::locator().reset();
        _time = std::make_unique<FakeScheduler>();
        _window = std::make_unique<QWidget>();
        _window->resize(600, 800);
        _stack = new QStackedWidget(_window.get());
        _navigation = new core::NavigationService;
        _navigation->setPageFactory([](const QString &path, const QVariant &) -> QWidget * {
            auto *page = new QWidget;
            page->setObjectName(path);
            return page;
        });
        _navigation->attach(_stack);
        core::locator().replace<core::NavigationService>(_navigation);
        _snackbars = new core::SnackbarService(*_time);
        _snackbars->attach(new core::OverlayHost(_window.get()));
        core::locator().replace<core::SnackbarService>(_snackbars);
        _window->show();
    }

    void cleanup()
    {
        core::locator().reset();
        _window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _time.reset();
    }

    void aRoadOverAHeldPage_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QStringList>("after");
        const QString waiting = core::PageHold::waitingText();
        const QStringList answered{kToday, kAnswered};
        const auto row = [&](const char *name, const QStringList &after, bool asked, bool recording = false) {
            QTest::newRow(name) << QString::fromUtf8(name) << recording << (asked ? waiting : QString()) << after;
        };
        row("«Ver nota» of a note's notice", answered + QStringList{Routes::sessionNoteView}, true);
        row("a notification's click: a note", answered + QStringList{Routes::sessionNoteView}, true);
        row("a notification's click: a message", answered + QStringList{Routes::chatThreadView}, true);
        row("a notification's click: a booking request", answered + QStringList{Routes::bookingRequestView}, true);
        row("the palette's choice", answered + QStringList{Routes::patientDetailView}, true);
        row("«Nueva sesión»", answered + QStringList{kRecording}, true);
        // Back to the recording under the page, once its answer is in.
        row("a start while a recording is live", QStringList{kToday, kRecording}, true, true);
        // The program's own roads act on no page a person chose: refused,
        // and the pages stay as the answer left them.
        row("the program opens a page", answered, false);
        row("the program puts a page in its place", answered, false);
        row("the program pops pages", answered, false);
        row("the program clears the stack", answered, false);
    }
    void aRoadOverAHeldPage()
    {
        QFETCH(QString, road);
        QFETCH(bool, recording);
        QFETCH(QString, waiting);
        QFETCH(QStringList, after);

        _navigation->clearStackAndShow(kToday);
        QStringList held{kToday};
        if (recording) {
            open(_navigation->navigateTo(kRecording));
            held.append(kRecording);
        }
        open(_navigation->navigateTo(kHeld));
        held.append(kHeld);
        QCOMPARE(_navigation->pageStack(), held);
        // The page's change is on its way.
        auto *model = new QObject(_navigation->currentPage());
        auto hold = std::make_unique<core::PageHold>(model);

        ::road(road)(*_navigation);
        QTest::qWait(20);
        QCOMPARE(_navigation->pageStack(), held);
        if (!waiting.isEmpty())
            QCOMPARE(notice(), waiting);
        else
            QVERIFY(notice() != core::PageHold::waitingText());

        // The answer acts on its page first: it ends the hold and puts the
        // next page in its place, as a create's answer does.
        hold->release();
        open(_navigation->replaceWith(kAnswered));
        QVERIFY2(spinUntil([&] { return _navigation->pageStack() == after; }),
                 qPrintable(_navigation->pageStack().join(QLatin1Char(' '))));
        QTest::qWait(20);
        QCOMPARE(_navigation->pageStack(), after);
        QVERIFY(notice() != core::PageHold::waitingText());
    }
};

QTEST_MAIN(TestPersonRoads)
#include "test_person_roads.moc"

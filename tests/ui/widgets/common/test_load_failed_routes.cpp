// The failed-load table over every route of the router, taken from the route
// table itself (a route added later comes with its rows): each page opened in
// the running program, signed in, against the stand-in over loopback, while
// every request to the server fails (an error status, or an answer that cannot
// be read), and once loaded, while the reload F5 asks for fails. Each page
// that asked the server for anything shows the failure, in both layouts, and
// beside it nothing it did not receive: no count, state, empty text or
// placeholder name, no switch in a position nobody read, and no save that
// would act on nothing. A failed reload states only what the page showed
// before it, says the page could not be updated (never that it could not be
// loaded), says it once (no snackbar besides), and keeps all it showed, each
// text where it stood.
// Pages that ask the server for nothing pass as they are.
#include "app/app_router.h"
#include "core/base_view_model.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "dev_server.h"
#include "support/every_screen.h"
#include "support/geometry_check.h"
#include "support/person_walk.h"
#include "support/run_sync.h"
#include "support/running_program.h"
#include "ui/widgets/account/settings_switch.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/load_failed_notice.h"
#include "ui/widgets/common/reload_failed_bar.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <optional>

using testing_support::RunningProgram;
using testing_support::ScreenToOpen;

namespace {

// The patient's side of the program: the pages a patient account reaches.
bool patientSide(const QString &path)
{
    static const QStringList prefixes{QStringLiteral("/client-"), QStringLiteral("/intake-"),
                                      QStringLiteral("/waiting-therapist-")};
    for (const QString &prefix : prefixes)
        if (path.startsWith(prefix))
            return true;
    return false;
}

// Rows this table finds failing and that are not mended yet, by route and
// fault ("<path> <fault>") or by route for all three, with what it finds: an
// expected failure that starts passing fails the suite, so a mended page
// leaves this list with its mending.
const QHash<QString, QString> &notMendedYet()
{
    static const QHash<QString, QString> rows;
    return rows;
}

bool insideNotice(const QWidget *widget, const QWidget *scope)
{
    for (const QWidget *up = widget; up && up != scope; up = up->parentWidget())
        if (qobject_cast<const LoadFailedNotice *>(up))
            return true;
    return false;
}

bool failureText(const QString &text)
{
    return text.startsWith(QStringLiteral("No se pud")) || text.startsWith(QStringLiteral("No pudimos"));
}

// A text that states something only the server can tell: an empty state, a
// count of nothing, a placeholder name or a default value.
bool statesAFact(const QString &text)
{
    static const QRegularExpression zeroCount(QStringLiteral("(^|[\\s·(])0 \\p{L}"));
    static const QStringList placeholders{QStringLiteral("Nombre del terapeuta"), QStringLiteral("Nombre del paciente"),
                                          QStringLiteral("tu-correo@ejemplo.com"), QStringLiteral("Especialidad clínica"),
                                          QStringLiteral("$0")};
    if (failureText(text))
        return false;
    if (text.startsWith(QStringLiteral("Todavía no")) || text.startsWith(QStringLiteral("Sin ")))
        return true;
    if (zeroCount.match(text).hasMatch())
        return true;
    for (const QString &placeholder : placeholders)
        if (text.contains(placeholder))
            return true;
    return false;
}

// What a page shows now, outside its failure notice.
struct Shown {
    bool failure = false;
    QStringList facts;
    QMap<QString, bool> switches;
    QStringList saves;
    // Failures worded as a load that found nothing ("No se pudo cargar …").
    QStringList loadFailures;
    // Where each text stands in the window, outside the bar of a failed reload.
    QMultiMap<QString, QRect> places;
    // The controls a failed reload's bar stands over.
    QStringList covered;
};

// The table runs as two programs side by side (HALVORA_TEST_SHARD "k/n"
// takes every n-th route, from the k-th): one alone takes minutes.
bool inShard(int index)
{
    static const QStringList shard = qEnvironmentVariable("HALVORA_TEST_SHARD").split(QLatin1Char('/'));
    const int count = shard.size() == 2 ? shard.at(1).toInt() : 1;
    return count <= 1 || index % count == shard.at(0).toInt();
}

bool insideReloadBar(const QWidget *widget, const QWidget *scope)
{
    for (const QWidget *up = widget; up && up != scope; up = up->parentWidget())
        if (qobject_cast<const ReloadFailedBar *>(up))
            return true;
    return false;
}

Shown shownOn(QWidget *page)
{
    QCoreApplication::sendPostedEvents();
    Shown shown;
    for (LoadFailedNotice *notice : page->findChildren<LoadFailedNotice *>())
        shown.failure = shown.failure || notice->isVisibleTo(page);
    const auto consider = [&](const QWidget *widget, const QString &text) {
        if (text.isEmpty() || !widget->isVisibleTo(page))
            return;
        if (failureText(text) && text.contains(QStringLiteral(" cargar")) && !shown.loadFailures.contains(text))
            shown.loadFailures << text;
        if (insideNotice(widget, page))
            return;
        if (failureText(text))
            shown.failure = true;
        else if (statesAFact(text) && !shown.facts.contains(text))
            shown.facts << text;
    };
    for (TextLine *line : page->findChildren<TextLine *>()) {
        consider(line, line->displayText());
        if (line->isVisibleTo(page) && !line->displayText().isEmpty() && !insideReloadBar(line, page))
            shown.places.insert(line->displayText(), QRect(line->mapTo(page->window(), QPoint(0, 0)), line->size()));
    }
    for (QWidget *widget : page->findChildren<QWidget *>())
        if (widget->findChildren<QWidget *>().isEmpty())
            consider(widget, widget->accessibleName());
    for (AppSwitch *toggle : page->findChildren<AppSwitch *>())
        if (toggle->isVisibleTo(page))
            shown.switches.insert(testing_support::placeOf(toggle), toggle->value());
    for (SettingsSwitch *toggle : page->findChildren<SettingsSwitch *>())
        if (toggle->isVisibleTo(page))
            shown.switches.insert(testing_support::placeOf(toggle), toggle->value());
    for (ReloadFailedBar *bar : page->findChildren<ReloadFailedBar *>()) {
        if (!bar->isVisibleTo(page))
            continue;
        const QRect over(bar->mapTo(page->window(), QPoint(0, 0)), bar->size());
        for (QWidget *control : page->findChildren<QWidget *>()) {
            if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(page) || control->focusProxy()
                || insideReloadBar(control, page))
                continue;
            const QRect seen = control->visibleRegion().boundingRect();
            if (!seen.isEmpty() && QRect(control->mapTo(page->window(), seen.topLeft()), seen.size()).intersects(over))
                shown.covered << testing_support::placeOf(control);
        }
    }
    // A save that acts on nothing the page reads (a date block, which
    // cancels no appointment) says so with the property "needsNothingRead".
    for (AppButton *button : page->findChildren<AppButton *>())
        if (button->isVisibleTo(page) && button->params().label.startsWith(QStringLiteral("Guardar"))
            && !button->property("needsNothingRead").toBool())
            shown.saves << testing_support::placeOf(button);
    return shown;
}

// What the program asks for itself around every page: the desktop frame's
// account name, credits (again on the first change of page a minute after the
// last time, whichever page that is) and pending requests' badge, and the
// chat's conversations (read again whenever the chat's live connection comes
// back, whatever page is open).
bool askedByTheFrame(const QByteArray &path)
{
    static const QList<QByteArray> frame{"/api/account/my-profile", "/api/app/creditos/mios",
                                         "/api/app/staff/pending-requests", "/api/app/chat/conversations"};
    return frame.contains(path);
}

QSet<QByteArray> askedPaths(DevServer &server)
{
    QSet<QByteArray> paths;
    for (const DevRequest &request : server.requests())
        if (request.path.startsWith("/api/"))
            paths.insert(request.path);
    return paths;
}

// The requests the page sent: every one to the server, but those the frame
// sends for itself unless the page asked for the same when it loaded.
int pageRequests(DevServer &server, const QSet<QByteArray> &pageAskedWhenLoaded)
{
    int count = 0;
    for (const DevRequest &request : server.requests())
        if (request.path.startsWith("/api/")
            && (!askedByTheFrame(request.path) || pageAskedWhenLoaded.contains(request.path)))
            ++count;
    return count;
}

void failEveryRequest(DevServer &server, const QString &fault)
{
    constexpr int times = 100'000;
    if (fault == u"unreadable")
        server.faults().answerNext("/api/*", DevReply::text(200, "{\"sin cerrar\": [", "application/json"), times);
    else
        server.faults().status("/api/*", 500, times);
}

// Waits until the page has heard every answer: the stand-in has seen no new
// request for a while and no view model of the page is loading. The stand-in
// being quiet says nothing of an answer the program has not read yet, and a
// page may ask again once it has read one: after a wait for a loading view
// model, the stand-in must be quiet once more.
void settle(RunningProgram &program)
{
    for (bool waited = true; waited;) {
        program.waitForQuiet();
        QPointer<QWidget> page = program.navigation().currentPage();
        const auto loading = [&page]() -> const core::BaseViewModel * {
            if (page)
                for (const core::BaseViewModel *model : page->findChildren<core::BaseViewModel *>())
                    if (model->anyBusy())
                        return model;
            return nullptr;
        };
        waited = loading() != nullptr;
        if (waited && !testing_support::spinUntil([&] { return !loading(); })) {
            if (const core::BaseViewModel *model = loading())
                qWarning("still loading after 10 s: %s", model->metaObject()->className());
            return;
        }
        QCoreApplication::sendPostedEvents();
    }
}

} // namespace

class LoadFailedRoutesTest : public QObject
{
    Q_OBJECT

private:
    // One running program at a time (the program is one per process),
    // signed in once for all the rows of its account.
    std::unique_ptr<RunningProgram> _program;
    QString _account;

    RunningProgram *programFor(const char *account)
    {
        const QString wanted = QString::fromLatin1(account);
        if (_program && _account == wanted)
            return _program.get();
        _program.reset();
        _account = wanted;
        _program = std::make_unique<RunningProgram>(QSize(1280, 800));
        if (!_program->signIn(account))
            _program.reset();
        return _program.get();
    }

    // Waits until the window has the width and its pages their layout for it.
    static void resizeTo(RunningProgram &program, int width)
    {
        program.window()->resize(width, 800);
        (void)QTest::qWaitFor([&] { return program.window()->width() == width; }, 2000);
        program.waitForQuiet();
        // The page settles over a few events after a resize (a text area that
        // grows to its text finds its height once it has its new width):
        // measured once two looks 50 ms apart agree.
        const QPointer<QWidget> page = program.navigation().currentPage();
        const auto layoutNow = [&page] {
            QList<QRect> places;
            if (page)
                for (const QWidget *child : page->findChildren<QWidget *>())
                    if (child->isVisible())
                        places.append(QRect(child->mapTo(page, QPoint()), child->size()));
            return places;
        };
        QList<QRect> last = layoutNow();
        for (int look = 0; look < 40; ++look) {
            QTest::qWait(50);
            const QList<QRect> now = layoutNow();
            if (now == last)
                break;
            last = now;
        }
    }

private slots:
    void cleanupTestCase() { _program.reset(); }

    void cleanup()
    {
        if (_program)
            _program->server().faults().clear();
    }

    void everyRouteShowsOnlyWhatItReceived_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fault");
        // The therapist's pages first, then the patient's: one sign-in each.
        const AppRouter router;
        int index = 0;
        for (const bool patient : {false, true})
            for (const RouteDefinition &route : router.routes())
                if (patientSide(route.path) == patient && inShard(index++))
                    for (const char *fault : {"first load 500", "unreadable", "reload 500"})
                        QTest::newRow(qPrintable(route.path + QLatin1Char(' ') + QLatin1String(fault)))
                            << route.path << QString::fromLatin1(fault);
    }

    void everyRouteShowsOnlyWhatItReceived()
    {
        QFETCH(QString, path);
        QFETCH(QString, fault);
        RunningProgram *program = programFor(patientSide(path) ? devdemo::patientEmail : devdemo::therapistEmail);
        QVERIFY(program);
        std::optional<ScreenToOpen> screen;
        for (const ScreenToOpen &one :
             testing_support::screensToOpen(*program, testing_support::ScreenRecords::demoPractice))
            if (one.path == path)
                screen = one;
        if (!screen)
            QSKIP("reached through its flow only (start-up, sign-in, recording), or needs a record the demo lacks");
        DevServer &server = program->server();
        const bool reload = fault.startsWith(QStringLiteral("reload"));
        const QList<int> widths{1280, 420};

        // The page as it shows what it received, in each layout: what a
        // failure may keep in view (a reload), and the labels of the page
        // that state nothing (a filter named "Sin cuenta").
        server.clearRequests();
        QVERIFY(program->open(screen->path, screen->arguments));
        settle(*program);
        const QSet<QByteArray> pageAskedWhenLoaded = askedPaths(server);
        QHash<int, Shown> received;
        for (const int width : widths) {
            resizeTo(*program, width);
            received.insert(width, shownOn(program->navigation().currentPage()));
        }
        resizeTo(*program, widths.first());
        if (reload) {
            failEveryRequest(server, fault);
            server.clearRequests();
            testing_support::PersonWalk walk(program->window());
            if (!walk.key(Qt::Key_F5))
                QSKIP("F5 loads nothing anew here");
        } else {
            // Built anew, with every request failing.
            QVERIFY(program->open(QStringLiteral("/idioma-view")));
            failEveryRequest(server, fault);
            server.clearRequests();
            QVERIFY(program->open(screen->path, screen->arguments));
        }
        settle(*program);
        if (pageRequests(server, pageAskedWhenLoaded) == 0)
            return; // nothing asked of the server: nothing to fail

        QStringList faults;
        for (const int width : widths) {
            resizeTo(*program, width);
            QWidget *page = program->navigation().currentPage();
            QVERIFY(page);
            const Shown now = shownOn(page);
            const Shown &before = received[width];
            const QString where = width > 840 ? QStringLiteral("desktop: ") : QStringLiteral("compact: ");
            if (!now.failure)
                faults << where + QStringLiteral("shows no failure");
            for (const QString &fact : now.facts)
                if (!before.facts.contains(fact))
                    faults << where + QStringLiteral("states «%1»").arg(fact);
            for (auto it = now.switches.cbegin(); it != now.switches.cend(); ++it)
                if (!before.switches.contains(it.key()) || before.switches.value(it.key()) != it.value())
                    faults << where + QStringLiteral("switch %1 %2").arg(it.key(), it.value() ? QStringLiteral("on") : QStringLiteral("off"));
            if (!reload)
                for (const QString &save : now.saves)
                    faults << where + QStringLiteral("offers %1").arg(save);
            if (reload) {
                // Worded as an update of what it shows, never as a load.
                for (const QString &said : now.loadFailures)
                    if (!before.loadFailures.contains(said))
                        faults << where + QStringLiteral("a reload reads «%1»").arg(said);
                // Every control stays within reach.
                for (const QString &control : now.covered)
                    faults << where + QStringLiteral("the bar covers %1").arg(control);
                // What stood stays, where it stood.
                for (auto it = before.places.cbegin(); it != before.places.cend(); ++it)
                    if (!now.places.contains(it.key()))
                        faults << where + QStringLiteral("«%1» went out of sight").arg(it.key().left(40));
                    else if (!now.places.values(it.key()).contains(it.value()))
                        faults << where + QStringLiteral("«%1» moved %2 px down")
                                              .arg(it.key().left(40))
                                              .arg(now.places.value(it.key()).y() - it.value().y());
            }
        }
        if (reload) {
            // Said once: on the page, not in a snackbar besides.
            const QString snackbar = core::locator().get<core::SnackbarService>().currentMessage();
            if (failureText(snackbar))
                faults << QStringLiteral("a snackbar says «%1» too").arg(snackbar);
        }
        server.faults().clear();
        const QString key = path + QLatin1Char(' ') + fault;
        const QString known = notMendedYet().value(key, notMendedYet().value(path));
        if (!known.isEmpty())
            QEXPECT_FAIL("", qPrintable(QStringLiteral("not mended yet: ") + known), Continue);
        if (!faults.isEmpty()) {
            QStringList asked;
            for (const DevRequest &request : server.requests())
                asked << QString::fromLatin1(request.method + ' ' + request.path);
            faults << QStringLiteral("asked: ") + asked.join(QStringLiteral(", "));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // One read among several failing (500, an answer that cannot be read,
    // the connection dropped): the page loads with what did not depend on
    // it, in both layouts, says of what did that it could not be read where
    // that part stands ("" where nothing shown depends on it), and its
    // "Reintentar" reads it once the server answers.
    void aSideReadFailingLeavesTheRestOfThePage_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<QString>("desktopLine");
        QTest::addColumn<QString>("compactLine");
        struct Row {
            const char *route;
            const char *read;
            const char *desktop;
            const char *compact;
        };
        // The compact agenda's week strip shows nothing the availability decides.
        const QList<Row> rows{{"/agenda-view", "/api/app/staff/availability", "agenda-availability-unread", ""},
                              {"/agenda-view", "/api/app/staff/blocks", "agenda-availability-unread", ""},
                              {"/agenda-view", "/api/app/staff/me", "", ""},
                              {"/booking-request-view", "/api/app/staff/me", "", ""},
                              {"/more-view", "/api/app/professional", "more-record-unread", "more-record-unread"},
                              {"/more-view", "/api/app/staff/me", "more-staff-unread", "more-staff-unread-message"},
                              {"/more-view", "/api/app/creditos/mios", "more-creditos-unread", "more-creditos-unread"}};
        int index = 0;
        for (const Row &row : rows)
            for (const char *fault : {"500", "unreadable", "dropped"})
                if (inShard(index++))
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(row.route),
                                                                            QString::fromLatin1(row.read),
                                                                            QString::fromLatin1(fault))))
                        << QString::fromLatin1(row.route) << QByteArray(row.read) << QString::fromLatin1(row.desktop)
                        << QString::fromLatin1(row.compact);
    }

    void aSideReadFailingLeavesTheRestOfThePage()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, read);
        QFETCH(QString, desktopLine);
        QFETCH(QString, compactLine);
        const QString fault = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), -1);
        RunningProgram *program = programFor(devdemo::therapistEmail);
        QVERIFY(program);
        std::optional<ScreenToOpen> screen;
        for (const ScreenToOpen &one :
             testing_support::screensToOpen(*program, testing_support::ScreenRecords::demoPractice))
            if (one.path == path)
                screen = one;
        QVERIFY(screen);
        DevServer &server = program->server();
        QVERIFY(program->open(QStringLiteral("/idioma-view")));
        resizeTo(*program, 1280);
        constexpr int times = 100'000;
        if (fault == u"500")
            server.faults().status(read, 500, times);
        else if (fault == u"unreadable")
            server.faults().answerNext(read, DevReply::text(200, "{\"sin cerrar\": [", "application/json"), times);
        else
            server.faults().drop(read, times);
        server.clearRequests();
        QVERIFY(program->open(screen->path, screen->arguments));
        settle(*program);
        QVERIFY(!server.requestsTo(read).isEmpty());
        const auto visibleOn = [](QWidget *page, const QString &name) -> QWidget * {
            for (QWidget *widget : page->findChildren<QWidget *>(name))
                if (widget->isVisibleTo(page))
                    return widget;
            return nullptr;
        };
        for (const int width : {1280, 420}) {
            resizeTo(*program, width);
            QWidget *page = program->navigation().currentPage();
            QVERIFY(page);
            const QString where = width > 840 ? QStringLiteral("desktop") : QStringLiteral("compact");
            for (LoadFailedNotice *notice : page->findChildren<LoadFailedNotice *>())
                QVERIFY2(!notice->isVisibleTo(page), qPrintable(where + QStringLiteral(": the whole page failed")));
            const QString line = width > 840 ? desktopLine : compactLine;
            if (!line.isEmpty())
                QVERIFY2(visibleOn(page, line), qPrintable(where + QStringLiteral(": no ") + line));
            QVERIFY_GEOMETRY(page);
        }
        if (desktopLine.isEmpty())
            return;
        // Once the server answers, "Reintentar" reads the part again.
        resizeTo(*program, 1280);
        server.faults().clear();
        QWidget *page = program->navigation().currentPage();
        auto *retry = qobject_cast<TapSurface *>(visibleOn(page, desktopLine + QStringLiteral("-retry")));
        QVERIFY(retry);
        QVERIFY(retry->tap());
        QVERIFY(testing_support::spinUntil([&] {
            QWidget *now = program->navigation().currentPage();
            return now && !visibleOn(now, desktopLine);
        }));
    }
};

QTEST_MAIN(LoadFailedRoutesTest)
#include "test_load_failed_routes.moc"

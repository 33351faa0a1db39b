/*
 * Drives the manual booking wizard and the fixed-sessions panel as widgets, over an in-process
 * backend whose clock, server answers and stored appointments the tests control. Wizard opens the
 * route on an AgendaBackend and offers the steps a person takes (search, main button, back), while
 * the panel tests build SesionesFijasPanel from an Inputs record or open it through its static
 * open(). Checks read widgets by object name, the view model's state and the requests the server
 * received. Faults, the focus date and stored appointments are set before the page or panel opens.
 * After each action the tests settle the event loop or spin until a condition holds, since answers
 * arrive asynchronously.
 */
#include "ui/views/agenda/turno_manual/sesiones_fijas_panel.h"
#include "ui/views/agenda/turno_manual/turno_manual_view.h"
#include "ui/views/agenda/turno_manual/turno_manual_view_model.h"

#include "dev_reply.h"
#include "support/agenda_backend.h"
#include "support/geometry_check.h"
#include "support/person_walk.h"
#include "support/screenshots.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/views/agenda/agenda/agenda_view_model.h"
#include "ui/widgets/agenda/month_calendar.h"
#include "ui/widgets/agenda/time_slot_card.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/circle_icon_button.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/select_chip.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patients/desk_segmented.h"
#include "ui/widgets/patients/desk_tag.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <cmath>

using testing_support::AgendaBackend;
using testing_support::runSync;
using testing_support::spinUntil;
using Json = nlohmann::ordered_json;

namespace {

// A Wednesday, and the expected dates below depend on it: the first Monday after it is 16 March,
// which is where the series in the panel tests begin.
const QDate kToday(2026, 3, 11);
// The pinned instant is held in microseconds, while Qt's epoch functions and DevReservation count
// in milliseconds, hence the division by 1000.
constexpr qint64 kNowMs = testing_support::agendaPinnedMicros / 1000;
const QByteArray kDaily = "/api/app/staff/daily-availability";
const QByteArray kManual = "/api/app/staff/manual-reservation";

// Passes each call on to another scheduler it does not own. The locator is given a heap object
// through replace(), and the backend's clock is a member of AgendaBackend, so this thin wrapper is
// handed over in its place. It keeps only a reference, so the target has to outlive whatever still
// uses the wrapper.
class ForwardScheduler : public core::Scheduler
{
public:
    explicit ForwardScheduler(core::Scheduler &target) : _target(target) {}
    core::Task<> sleep(qint64 ms) override { return _target.sleep(ms); }
    core::TimerHandle once(qint64 ms, std::function<void()> fn) override { return _target.once(ms, std::move(fn)); }
    core::TimerHandle every(qint64 ms, std::function<void()> fn) override { return _target.every(ms, std::move(fn)); }

private:
    core::Scheduler &_target;
};

// Reads the date and time as wall time at the clinic, then converts to UTC milliseconds. Going
// through ClinicTime keeps the stored appointments at the hour the screens show, whatever time
// zone the test machine runs in.
qint64 clinicMs(QDate date, int hour, int minute)
{
    return ClinicTime::instantFromWall(core::CivilDateTime(date, hour, minute)).toQDateTimeUtc().toMSecsSinceEpoch();
}

// Builds an occupied stretch for the demo professional, starting at clinic wall time. The length
// is what makes it collide: 50 minutes from 15:20 covers up to 16:10, so it blocks a 15:00 session
// of 40 minutes, which ends at 15:40.
DevReservation appointmentAt(QDate date, int hour, int minute, int minutes)
{
    DevReservation reservation;
    reservation.professionalId = QString::fromLatin1(devdemo::professionalId);
    reservation.clientName = QStringLiteral("Turno Ocupado");
    reservation.startUtcMs = clinicMs(date, hour, minute);
    reservation.minutes = minutes;
    reservation.status = 2;
    // One day in milliseconds before the pinned now, so the booking already existed when the
    // test's day starts.
    reservation.createdUtcMs = kNowMs - 86'400'000;
    return reservation;
}

// Finds a descendant by object name, passing over hidden ones that share it. isVisible() is true
// only when the ancestors are shown too, so the window must be on screen first. Null means "not on
// show", and the tests use that both to find a widget and to assert its absence.
template<typename T = QWidget>
T *visibleNamed(QWidget *root, const QString &name)
{
    for (T *candidate : root->findChildren<T *>(name))
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

// Runs several rounds because handling one event can post others, such as a rebuild followed by a
// layout pass. It does not wait for anything: work that depends on a server answer needs spinUntil
// instead.
void settle()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// The wizard opened on its route over the stand-in's practice.
struct Wizard {
    // Prepares the backend, opens the route and returns once the times have finished loading. If
    // the route did not produce a TurnoManualView, view stays null and the wait runs out, which is
    // why tests check w.view before using it.
    explicit Wizard(AgendaBackend &b) : backend(b)
    {
        // Puts the wizard's timers on the backend's hand-moved clock. It has to happen before the
        // page opens, or the page could pick up the earlier scheduler.
        core::locator().replace<core::Scheduler>(new ForwardScheduler(b.time));
        // Daily availability fails for every wizard built here, and the free times the tests wait
        // for still appear, so they do not rest on that answer.
        b.server.faults().status(kDaily, 500, 50);
        // Fixes the day the wizard starts from, the day after kToday. The tests read slotsOfDay()
        // without choosing a day themselves, so they lean on this date.
        b.agenda->setFocusDate(QDate(2026, 3, 12));
        b.show();
        // Started rather than awaited: the navigation finishes only when the page is left, so
        // waiting for it here would never return. The outcome is kept in result for the tests that
        // close the page or complete a booking.
        result = testing_support::start(b.navigation->navigateTo(QStringLiteral("/turno-manual-view")));
        view = qobject_cast<TurnoManualView *>(b.navigation->currentPage());
        spinUntil([&] { return view && !view->viewModel()->cargandoHorarios(); });
        settle();
    }

    TurnoManualViewModel *model() const { return view->viewModel(); }
    // The main button goes by two names, "continuar" while there are steps ahead and "agendar" on
    // the last one. Looking for the visible one lets tapMain() work on any step without knowing
    // which it is.
    AppButton *main() const
    {
        AppButton *button = visibleNamed<AppButton>(view, QStringLiteral("turno-manual-continuar"));
        return button ? button : visibleNamed<AppButton>(view, QStringLiteral("turno-manual-agendar"));
    }
    QString overline() const { return view->findChild<TextLine *>(QStringLiteral("turno-manual-paso"))->text(); }
    // QVERIFY leaves only the function it stands in, and with a plain return, so the helper has to
    // return void. After a failure here the test is marked failed, but its caller goes on to its
    // next line.
    void tapMain() const
    {
        QVERIFY(main()->tap());
        settle();
    }
    // Sends Escape to the page itself, so the back rule is exercised through the keyboard and not
    // through the visible back button.
    void back() const
    {
        QTest::keyClick(view, Qt::Key_Escape);
        settle();
    }
    // Types a search and waits until the model has run it. The text is set in one go, the clock is
    // moved by hand, and lastQuery() then tells that this search, and not an earlier one, is the
    // latest. The comparison trims because the model keeps the query without outer spaces.
    void search(const QString &text)
    {
        QLineEdit *field = view->field(QStringLiteral("busqueda"));
        field->setText(text);
        // The backend's clock does not move by itself here, so a search that waits for a pause in
        // typing would stay pending without this step.
        backend.time.advance(300);
        spinUntil([&] { return model()->lastQuery() == text.trimmed(); });
        settle();
    }

    // Held by reference: the backend is declared before the Wizard in each test, so it is
    // destroyed after it.
    AgendaBackend &backend;
    // Filled in when the route is left: a valid true after a booking, an invalid QVariant when the
    // user backs out.
    std::shared_ptr<testing_support::Outcome<QVariant>> result;
    // Borrowed from the navigation, which decides how long the page lives. Once the page has been
    // left, the tests read only result and no longer go through view or model().
    TurnoManualView *view = nullptr;
};

} // namespace

// Each screen test builds its own AgendaBackend first and its Wizard or panel afterwards.
// Requests, faults and stored appointments therefore start afresh in each test, and exact request
// counts can be asserted.
class TestTurnoManualScreens : public QObject
{
    Q_OBJECT

private slots:
    // Icons are drawn from the bundled font, loaded before any is cached.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }
    // Qt Test calls init() before each test function and each data row, so the variable is set
    // before that row builds its widgets. Grabs and geometry checks then see final positions
    // rather than a frame on the way.
    void init() { qputenv("HALVORA_NO_ANIMATIONS", "1"); }

    void initialsOfAName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letters");
        // Two letters at most, from the first two words that have any: "maría", "de", "la", "Paz"
        // gives M and D, not M and P.
        QTest::newRow("lower-case words") << QStringLiteral("maría de la Paz") << QStringLiteral("MD");
        QTest::newRow("spaces only") << QStringLiteral("   ") << QString();
        // "(2)" holds no letter and does not use up a place, so the pair comes from the next two
        // words. Upper-casing has to keep the tilde and the accent: ñ becomes Ñ, and Á stays Á.
        QTest::newRow("a word without letters is skipped") << QStringLiteral("(2) ñandú Ávila") << QStringLiteral("ÑÁ");
        // Leading marks and digits are stepped over inside a word, so the quote before "ana" and
        // the 3 before "berta" are ignored.
        QTest::newRow("first letter anywhere in the word") << QStringLiteral("'ana 3berta") << QStringLiteral("AB");
    }

    void initialsOfAName()
    {
        QFETCH(QString, name);
        QFETCH(QString, letters);
        QCOMPARE(TurnoManualView::letrasDe(name), letters);
    }

    // Walks the three steps forward, provoking each step's error before satisfying it, then walks
    // back out. The screen counts steps from 1 while model()->step() counts from 0, so "PASO 3 DE
    // 3" is step 2.
    void wizardStepsAndBackRules()
    {
        AgendaBackend b(QSize(420, 860));
        Wizard w(b);
        QVERIFY(w.view);
        QCOMPARE(w.overline(), QStringLiteral("NUEVO TURNO · PASO 1 DE 3"));
        QCOMPARE(w.view->findChild<TextLine *>(QStringLiteral("turno-manual-title"))->text(), QStringLiteral("Turno manual"));
        // The first step has no step before it, so the back button is not on show there, although
        // Escape still leaves the page.
        QVERIFY(!visibleNamed(w.view, QStringLiteral("turno-manual-atras")));
        w.tapMain();
        QCOMPARE(w.view->findChild<TextLine *>(QStringLiteral("turno-manual-error"))->text(),
                 QStringLiteral("Busca un paciente. Si no aparece, podrás crearlo."));

        // Nobody matches: the notice quotes the search and the new-patient
        // fields appear; the line that asked for a search goes.
        w.search(QStringLiteral("zzzz"));
        QVERIFY(w.model()->noMatches());
        QVERIFY(!visibleNamed(w.view, QStringLiteral("turno-manual-error")));
        auto *notice = visibleNamed<NoticeBanner>(w.view, QStringLiteral("turno-manual-sin-resultados"));
        QVERIFY(notice);
        QCOMPARE(notice->params().message,
                 QStringLiteral("Nadie coincide con «zzzz». Créalo abajo para seguir con el turno."));
        QLineEdit *telefono = w.view->field(QStringLiteral("telefono"));
        QVERIFY(telefono->isVisible());
        // The phone field filters as characters arrive: digits, spaces, plus and minus stay, while
        // the letters a and x are dropped. Keys are sent one by one so that the filter sees each
        // of them.
        QTest::keyClicks(telefono, QStringLiteral("09a9 +-x1"));
        QCOMPARE(telefono->text(), QStringLiteral("099 +-1"));
        // Only the first name is filled in at this point, so the main button must still refuse and
        // ask for both names.
        w.view->field(QStringLiteral("nombre"))->insert(QStringLiteral("Rocío"));
        w.tapMain();
        QCOMPARE(w.view->findChild<TextLine *>(QStringLiteral("turno-manual-error"))->text(),
                 QStringLiteral("Escribe el nombre y el apellido."));
        w.view->field(QStringLiteral("apellido"))->insert(QStringLiteral("Núñez"));

        // A later search that finds someone hides the fields and keeps what was typed.
        w.search(QStringLiteral("Sosa"));
        QVERIFY(!w.model()->matches().isEmpty());
        QVERIFY(!visibleNamed(w.view, QStringLiteral("turno-manual-nuevo")));
        QCOMPARE(w.model()->formValue(QStringLiteral("apellido")), QStringLiteral("Núñez"));

        w.tapMain();
        QCOMPARE(w.overline(), QStringLiteral("NUEVO TURNO · PASO 2 DE 3"));
        QCOMPARE(w.view->findChild<TextLine *>(QStringLiteral("turno-manual-title"))->text(),
                 QStringLiteral("Elige el horario"));
        w.tapMain();
        QCOMPARE(w.view->findChild<TextLine *>(QStringLiteral("turno-manual-error"))->text(),
                 QStringLiteral("Elige un horario del calendario."));
        QVERIFY(spinUntil([&] { return !w.model()->slotsOfDay().isEmpty(); }));
        settle();
        // Copied, because its start is needed again after the tap, when the model may have rebuilt
        // its list of slots.
        const HorarioSlot first = w.model()->slotsOfDay().first();
        auto *card = visibleNamed<TimeSlotCard>(w.view, QStringLiteral("turno-slot-") + first.start);
        QVERIFY(card);
        QVERIFY(card->params().onTap);
        card->params().onTap();
        settle();
        // The card is looked up again by name instead of reusing the earlier pointer, so the check
        // holds even if selecting a slot rebuilds the grid.
        QVERIFY(visibleNamed<TimeSlotCard>(w.view, QStringLiteral("turno-slot-") + first.start)->params().selected);
        w.tapMain();
        QCOMPARE(w.overline(), QStringLiteral("NUEVO TURNO · PASO 3 DE 3"));
        QCOMPARE(w.main()->params().label, QStringLiteral("Agendar turno"));
        QVERIFY(!visibleNamed(w.view, QStringLiteral("turno-manual-series")));
        QVERIFY(!visibleNamed(w.view, QStringLiteral("turno-manual-collision-warning")));
        // Choosing a repetition turns the single booking into a series, which changes the button's
        // label and brings up the series block. Before this tap both the block and the collision
        // warning must be absent.
        QVERIFY(visibleNamed<SelectChip>(w.view, QStringLiteral("turno-manual-cadence-weekly"))->tap());
        settle();
        QCOMPARE(w.main()->params().label, QStringLiteral("Agendar serie"));
        QVERIFY(visibleNamed(w.view, QStringLiteral("turno-manual-series")));
        QCOMPARE(w.view->findChild<TextLine *>(QStringLiteral("turno-manual-series-caption"))->text(),
                 QStringLiteral("Se agendan 12 turnos desde el primero. Si un día ya está ocupado, se saltea."));

        // Back: step 3 to 2, 2 to 1, and 1 leaves with no result.
        w.back();
        QCOMPARE(w.model()->step(), 1);
        w.back();
        QCOMPARE(w.model()->step(), 0);
        w.back();
        QVERIFY(spinUntil([&] { return w.result->done; }));
        // The value is present but is an invalid QVariant, which is how leaving without a booking
        // differs from a completed one, where it holds true.
        QVERIFY(!w.result->value->isValid());
    }

    // The chosen patient's initials stand in the middle of their circle, in
    // both layouts and both themes.
    void theChosenPatientsInitialsAreCentred_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const QSize size : {QSize(420, 860), QSize(1280, 800)})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(size.width()).arg(dark ? "dark" : "light")))
                    << size << dark;
    }

    // Measures the drawn letters in a grab of the circle, since the label's own geometry would not
    // show where the glyphs fall inside it.
    void theChosenPatientsInitialsAreCentred()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        AgendaBackend b(size);
        Wizard w(b);
        b.window->show();
        const auto all = runSync(b.pacientes->list());
        QVERIFY(!all.items().isEmpty());
        // The patient is set on the model directly; only the way the choice is drawn matters in
        // this test.
        w.model()->elegirPaciente(all.items().first());
        settle();
        QWidget *circle = visibleNamed(w.view, QStringLiteral("turno-manual-iniciales"));
        QVERIFY(circle);
        // The rows where the letters are drawn (the primary colour on the soft fill).
        const QImage image = circle->grab().toImage();
        const QColor ink = AppPalette::current().primary;
        // The limits start inverted, top below the image and bottom above it. If no pixel matches,
        // bottom stays at -1, and the check after the loop reports that instead of computing a
        // middle.
        int top = image.height();
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Smoothed letter edges blend ink and fill, so a pixel counts when its three
                // channel differences add up to less than 60 rather than on an exact match.
                if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 60) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        QVERIFY2(bottom >= 0, "no letters drawn");
        const double middle = (top + bottom) / 2.0;
        // Rows count from 0, so the centre of a circle 48 rows high is 23.5. Letters from row 16
        // to 31 have their middle at 23.5 and pass; from 19 to 34 it is 26.5, three rows off, and
        // the check fails.
        QVERIFY2(std::abs(middle - (image.height() - 1) / 2.0) <= 2.5,
                 qPrintable(QStringLiteral("letters from %1 to %2 in a circle %3 high").arg(top).arg(bottom).arg(image.height())));
        QVERIFY_GEOMETRY(b.window.get());
        const QString name = QStringLiteral("turno-manual-elegido-%1-%2").arg(size.width()).arg(dark ? "dark" : "light");
        QVERIFY(!testing_support::saveScreen(b.window.get(), name).isEmpty());
    }

    // The whole booking with the keyboard alone, on the desktop: the caret
    // starts in the search, Tab walks each step in reading order, Space and
    // Enter choose.
    void aBookingByKeyboardOnly()
    {
        AgendaBackend b(QSize(1280, 800));
        Wizard w(b);
        QVERIFY(w.view);
        testing_support::PersonWalk walk(b.window.get());
        // The focus is waited for and not read at once, since it may be given only after the page
        // is shown. The same wait is used on entering each later step.
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("turno-manual-buscar"); },
                              QStringLiteral("the caret in the search")),
                 qPrintable(walk.describe()));
        // Presses Tab until the focused widget's name is the wanted one. The limit of 80 presses
        // turns a focus loop that never reaches the target into a failure instead of a hang.
        const auto tabUntil = [&](const std::function<bool(const QString &)> &wanted) {
            for (int i = 0; i < 80; ++i) {
                if (!walk.key(Qt::Key_Tab))
                    return false;
                settle();
                if (wanted(walk.focusName()))
                    return true;
            }
            return false;
        };
        QVERIFY(walk.type(QStringLiteral("Sosa")));
        b.time.advance(300);
        QVERIFY(spinUntil([&] { return !w.model()->matches().isEmpty(); }));
        settle();
        // The first Tab after the search is the first patient found.
        QVERIFY(walk.key(Qt::Key_Tab));
        QVERIFY2(walk.focusName().startsWith(QStringLiteral("turno-manual-paciente-")), qPrintable(walk.describe()));
        QVERIFY(walk.key(Qt::Key_Space));
        settle();
        QVERIFY(w.model()->pacienteId().has_value());
        // Choosing a patient moves the focus straight to the main button, so Enter can follow
        // Space with no Tab in between.
        QCOMPARE(walk.focusName(), QStringLiteral("turno-manual-continuar"));
        QVERIFY(walk.key(Qt::Key_Return));
        settle();
        QCOMPARE(w.model()->step(), 1);
        QVERIFY(spinUntil([&] { return !w.model()->slotsOfDay().isEmpty(); }));
        settle();
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("turno-manual-presencial"); },
                              QStringLiteral("the keyboard on the step's first control")),
                 qPrintable(walk.describe()));
        // In the page's column: the bar's buttons keep to it, day circles keep
        // a finger's size and the first free times show above the bar.
        QVERIFY(w.main()->width() <= StickyBottomBar::kMaxContentWidth);
        auto *calendar = visibleNamed<MonthCalendar>(w.view, QStringLiteral("turno-manual-calendario"));
        QVERIFY(calendar && calendar->dayCells().first()->height() <= 48);
        QWidget *firstSlot = visibleNamed(w.view, QStringLiteral("turno-slot-") + w.model()->slotsOfDay().first().start);
        QWidget *bar = visibleNamed(w.view, QStringLiteral("turno-manual-bar"));
        QVERIFY(firstSlot && bar);
        // Both points are mapped into window coordinates so they can be compared: the bottom edge
        // of the first slot must not lie lower than the top edge of the bar.
        QVERIFY2(firstSlot->mapTo(b.window.get(), QPoint(0, firstSlot->height())).y() <= bar->mapTo(b.window.get(), QPoint(0, 0)).y(),
                 "the first free time is below the fold");
        // The slots come after the calendar and before the bar's buttons.
        QVERIFY(tabUntil([](const QString &name) { return name.startsWith(QStringLiteral("turno-slot-")); }));
        const QString slot = walk.focusName();
        QVERIFY(walk.key(Qt::Key_Space));
        settle();
        QVERIFY(w.model()->selectedSlot().has_value());
        QCOMPARE(QStringLiteral("turno-slot-") + w.model()->selectedSlot()->start, slot);
        // Selecting must leave the focus on the chosen slot. If the grid were rebuilt without
        // restoring it, the next Tab would start from somewhere else.
        QCOMPARE(walk.focusName(), slot);
        QVERIFY(tabUntil([](const QString &name) { return name == QStringLiteral("turno-manual-continuar"); }));
        QVERIFY(walk.key(Qt::Key_Return));
        settle();
        QCOMPARE(w.model()->step(), 2);
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("turno-manual-cadence-once"); },
                              QStringLiteral("the keyboard on the first repetition")),
                 qPrintable(walk.describe()));
        // Counted before the final Enter, so the later comparison shows that this key press sent
        // exactly one booking.
        const qsizetype sent = b.server.requestsTo(kManual).size();
        QVERIFY(tabUntil([](const QString &name) { return name == QStringLiteral("turno-manual-agendar"); }));
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY(spinUntil([&] { return w.result->done; }));
        QCOMPARE(b.server.requestsTo(kManual).size(), sent + 1);
        QCOMPARE(w.result->value->toBool(), true);
    }

    // The search's glyph and the frame's padding are part of the field: a
    // click there gives the caret to the search.
    void clicksAroundTheSearchLandInIt()
    {
        AgendaBackend b(QSize(1280, 800));
        Wizard w(b);
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus checks below need the window to be active first.
        b.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(b.window.get()));
        QLineEdit *search = w.view->field(QStringLiteral("busqueda"));
        // The line edit sits two levels inside its frame, with the glyph beside it under the
        // shared parent. Moving either in the widget tree breaks these lookups, and the QVERIFY
        // calls report it.
        auto *frame = qobject_cast<InputFrame *>(search->parentWidget()->parentWidget());
        QVERIFY(frame);
        QCOMPARE(frame->field(), static_cast<QWidget *>(search));
        auto *glyph = search->parentWidget()->findChild<IconGlyph *>();
        QVERIFY(glyph);
        // Two places that are not the line edit itself: the middle of the glyph, and a point three
        // pixels above the frame's lower edge, in the padding.
        for (const auto &[target, point] : {std::pair<QWidget *, QPoint>{glyph, glyph->rect().center()},
                                            std::pair<QWidget *, QPoint>{frame, QPoint(frame->width() / 2, frame->height() - 3)}}) {
            // The focus is moved away before each click. Otherwise the second click would pass
            // merely because the first had already focused the search.
            w.view->findChild<QWidget *>(QStringLiteral("turno-manual-title"))->setFocus();
            QVERIFY(QApplication::focusWidget() != search);
            QTest::mouseClick(target, Qt::LeftButton, {}, point);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(search));
            QVERIFY(frame->editorHasFocus());
        }
        // The keys go to whatever has the focus, not to search by name, so the text arrives only
        // if the click really gave it the caret.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Sosa"));
        QCOMPARE(search->text(), QStringLiteral("Sosa"));
    }

    // While a booking is on its way, each way out and the main button must be inert. The request
    // is held at the server so that this in-between state lasts long enough to look at.
    void nothingLeavesWhileBooking()
    {
        AgendaBackend b(QSize(420, 860));
        Wizard w(b);
        const auto all = runSync(b.pacientes->list());
        w.model()->elegirPaciente(all.items().first());
        w.tapMain();
        QVERIFY(spinUntil([&] { return !w.model()->slotsOfDay().isEmpty(); }));
        w.model()->selectSlot(w.model()->slotsOfDay().first());
        w.tapMain();
        QCOMPARE(w.model()->step(), 2);
        // Set before the final tap; without the hold the answer could arrive before the busy state
        // is checked.
        b.server.faults().hold(kManual);
        w.tapMain();
        QVERIFY(spinUntil([&] { return w.model()->agendando(); }));
        settle();
        QCOMPARE(w.main()->params().label, QStringLiteral("Agendando…"));
        QVERIFY(w.main()->looksDisabled());
        QVERIFY(visibleNamed<AppButton>(w.view, QStringLiteral("turno-manual-atras"))->looksDisabled());
        // The close button stays in place but carries no handler while the booking runs, so a tap
        // on it has nothing to call.
        QVERIFY(!w.view->findChild<CircleIconButton *>(QStringLiteral("turno-manual-cerrar"))->params().onTap);
        w.back();
        QCOMPARE(w.model()->step(), 2);
        QCOMPARE(b.navigation->currentRoute(), QStringLiteral("/turno-manual-view"));
        QVERIFY(spinUntil([&] { return b.server.requestsTo(kManual).size() == 1; }));
        // The condition never holds, so this simply keeps the event loop running for 100 ms. A
        // second request sent late would arrive in that time and spoil the count below.
        spinUntil([] { return false; }, 100);
        QCOMPARE(b.server.requestsTo(kManual).size(), 1);
    }

    // The wizard reads its own agenda: after a look at next month the agenda's
    // cache still has today, so tapping today's appointment opens its detail.
    void theAgendaKeepsItsDayAfterTheWizard()
    {
        AgendaBackend b(QSize(420, 860));
        b.server.store().addReservation(appointmentAt(kToday, 18, 0, 50));
        b.show();
        // Stands for the agenda screen behind the wizard: it is loaded before the wizard opens and
        // used again after it closes.
        AgendaViewModel agenda(&b.time);
        runSync(agenda.load());
        // Keeps a copy of the session that carries a reservation on kToday, so the tap at the end
        // uses what the agenda showed before the wizard ran.
        std::optional<AgendaSession> today;
        for (const AgendaSession &session : agenda.sessions())
            if (session.date == kToday && session.reservation)
                today = session;
        QVERIFY(today);
        {
            Wizard w(b);
            // Takes the wizard to April. If it shared its range with the agenda, today's
            // appointment would now be gone from what the agenda can look up.
            runSync(w.model()->nextMonth());
            QCOMPARE(w.model()->month(), QDate(2026, 4, 1));
            QVERIFY(w.view->findChild<CircleIconButton *>(QStringLiteral("turno-manual-cerrar"))->params().onTap);
            w.view->findChild<CircleIconButton *>(QStringLiteral("turno-manual-cerrar"))->params().onTap();
            QVERIFY(spinUntil([&] { return w.result->done; }));
        }
        // Started and not awaited: the test is after the route that opens and the selected
        // appointment, not the end of the task.
        auto opened = testing_support::start(agenda.openSession(*today));
        QVERIFY(spinUntil([&] { return b.navigation->currentRoute() == QStringLiteral("/turno-detalle-view"); }));
        QCOMPARE(b.agenda->selectedAppointment()->id(), today->reservation->id());
    }

    // Checks how the panel turns an existing series into its fields, dates and summary, then that
    // a save in progress cannot be sent twice.
    void fixedSessionsPanel()
    {
        AgendaBackend b(QSize(1280, 800));
        b.server.faults().status(kDaily, 500, 50);
        b.agenda->setFocusDate(kToday);
        const auto all = runSync(b.pacientes->list());
        const models::PacienteListaDto paciente = all.items().first();
        // Every other Monday at 15:00, 40 minutes; the third date is taken.
        b.server.store().addReservation(appointmentAt(QDate(2026, 4, 13), 15, 20, 50));
        SesionesFijasPanel::Inputs inputs;
        inputs.pacienteId = paciente.id();
        // The outer spaces are deliberate input: shortName() has to yield "Ana", the first word,
        // and not an empty string.
        inputs.pacienteNombre = QStringLiteral("  Ana María Pérez ");
        // Weekdays follow Qt's numbering, from 1 for Monday, as the later comparison with
        // dayOfWeek() relies on.
        inputs.weekday = 1;
        inputs.hora = QStringLiteral("15:00");
        inputs.cadence = 2;
        inputs.modality = 1;
        inputs.duration = 40;
        inputs.serieActual = QStringLiteral("Lunes 15:00 cada 2 semanas");
        SesionesFijasPanel panel(inputs);
        testing_support::showScreen(&panel, QSize(520, 800));
        TurnoManualViewModel *model = panel.viewModel();
        // Both conditions are needed: the slot shows that 15:00 was matched to a real time, and
        // the count of 7 shows that the agenda was read, as 8 dates less the taken one.
        QVERIFY(spinUntil([&] { return model->selectedSlot().has_value() && model->serieReservadas() == 7; }));
        settle();
        QCOMPARE(SesionesFijasPanel::shortName(inputs.pacienteNombre), QStringLiteral("Ana"));
        // A name made only of spaces falls back to a general wording, so sentences built from it
        // still read well.
        QCOMPARE(SesionesFijasPanel::shortName(QStringLiteral("   ")), QStringLiteral("el paciente"));
        QVERIFY(visibleNamed(&panel, QStringLiteral("sesiones-fijas-nota")));
        QVERIFY(visibleNamed<TapSurface>(&panel, QStringLiteral("sesiones-fijas-dia-1"))->accessibleChecked().value_or(false));
        QCOMPARE(panel.findChild<DeskSegmented *>(QStringLiteral("sesiones-fijas-frecuencia"))->selected().toInt(), 2);
        QCOMPARE(panel.findChild<DeskSegmented *>(QStringLiteral("sesiones-fijas-modalidad"))->selected().toInt(), 1);
        auto *duration = panel.findChild<QComboBox *>(QStringLiteral("sesiones-fijas-duracion"));
        QStringList durations;
        for (int i = 0; i < duration->count(); ++i)
            durations << duration->itemText(i);
        QCOMPARE(durations, (QStringList{"30 min", "40 min", "45 min", "50 min", "60 min", "90 min"}));
        QCOMPARE(duration->currentText(), QStringLiteral("40 min"));
        QCOMPARE(panel.findChild<QComboBox *>(QStringLiteral("sesiones-fijas-hora"))->currentText(), QStringLiteral("15:00"));
        QCOMPARE(model->selectedDate(), QDate(2026, 3, 16));
        // The third date (13 April) is taken: struck through, 7 of 8 reserved.
        auto *taken = panel.findChild<QWidget *>(QStringLiteral("sesiones-fijas-fecha-2026-04-13"));
        QVERIFY(taken);
        QVERIFY(taken->property("taken").toBool());
        // The neighbouring date is checked too, so that marking each date as taken would not pass.
        QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("sesiones-fijas-fecha-2026-03-30"))->property("taken").toBool());
        QCOMPARE(panel.findChild<DeskTag *>(QStringLiteral("sesiones-fijas-reservadas"))->displayText(),
                 QStringLiteral("7 RESERVADAS"));
        QCOMPARE(panel.findChild<TextLine *>(QStringLiteral("sesiones-fijas-resumen"))->text(),
                 QStringLiteral("8 sesiones · la del 13 abr ya tiene un turno"));
        QCOMPARE(panel.findChild<TextLine *>(QStringLiteral("sesiones-fijas-footnote"))->text(),
                 QStringLiteral("Si un día ya está ocupado, se saltea."));

        // Saving is held: the button reads Guardando… and does nothing more.
        b.server.faults().hold(kManual);
        auto *save = panel.findChild<AppButton *>(QStringLiteral("turno-manual-agendar"));
        QVERIFY(save->tap());
        QVERIFY(spinUntil([&] { return model->agendando(); }));
        settle();
        QCOMPARE(save->params().label, QStringLiteral("Guardando…"));
        // tap() reports whether the button acted. The first tap returned true; this one must
        // return false while the save is under way.
        QVERIFY(!save->tap());
        QVERIFY(spinUntil([&] { return b.server.requestsTo(kManual).size() == 1; }));
        spinUntil([] { return false; }, 100);
        QCOMPARE(b.server.requestsTo(kManual).size(), 1);
    }

    // Opened as the patient record opens it: saving shows the skipped dates over
    // the panel first, then the panel closes with true.
    void panelSavesAndClosesWithTrue()
    {
        AgendaBackend b(QSize(1280, 800));
        b.show();
        // The fault and the stored appointment both come before open(), since the panel reads the
        // agenda as it opens.
        b.server.faults().status(kDaily, 500, 50);
        b.agenda->setFocusDate(kToday);
        const auto all = runSync(b.pacientes->list());
        // Weekly from 16 March the third date is 30 March, and this appointment starts at the same
        // 15:00. Of the 12 dates of a weekly series, 11 are left to reserve.
        b.server.store().addReservation(appointmentAt(QDate(2026, 3, 30), 15, 0, 50));
        SesionesFijasPanel::Inputs inputs;
        inputs.pacienteId = all.items().first().id();
        inputs.pacienteNombre = all.items().first().nombreCompleto();
        inputs.weekday = 1;
        inputs.hora = QStringLiteral("15:00");
        inputs.cadence = 1;
        auto closed = testing_support::start(SesionesFijasPanel::open(inputs));
        SesionesFijasPanel *panel = nullptr;
        // The pointer is assigned inside the condition because the panel appears only after some
        // turns of the event loop; the spin ends on the first look that finds it.
        QVERIFY(spinUntil([&] { return (panel = visibleNamed<SesionesFijasPanel>(b.window.get(), QStringLiteral("sesiones-fijas-panel"))); }));
        QVERIFY(spinUntil([&] { return panel->viewModel()->serieReservadas() == 11; }));
        QVERIFY(panel->findChild<AppButton *>(QStringLiteral("turno-manual-agendar"))->tap());
        QWidget *dialog = nullptr;
        QVERIFY(spinUntil([&] { return (dialog = visibleNamed(b.window.get(), QStringLiteral("dialog-basic-content"))); }));
        // The save has already gone through, but the panel's task must stay open until the notice
        // is dismissed. Closing earlier would take the list of skipped dates away unread.
        QVERIFY(!closed->done);
        QVERIFY(visibleNamed(b.window.get(), QStringLiteral("sesiones-fijas-panel")));
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("dialog-main")), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return closed->done; }));
        // An outcome that ended without a value counts as false here, so closing the panel without
        // saving cannot pass.
        QVERIFY(closed->value.value_or(false));
        // The series travels as its first date plus weekday and cadence. The skipped 30 March does
        // not change that start, which stays 16 March.
        const Json body = *b.server.requestsTo(kManual).last().json;
        QCOMPARE(QString::fromStdString(body["date"].get<std::string>()), QStringLiteral("2026-03-16"));
        QCOMPARE(body["weekday"].get<int>(), 1);
        QCOMPARE(body["cadence"].get<int>(), 1);
    }

    // Opens the panel with only a patient, so its starting values come from the model: weekly
    // cadence, today's weekday (3, a Wednesday) and no time chosen.
    void panelWithoutTimeOrSeries()
    {
        AgendaBackend b(QSize(1280, 800));
        b.server.faults().status(kDaily, 500, 50);
        b.agenda->setFocusDate(kToday);
        SesionesFijasPanel::Inputs inputs;
        inputs.pacienteId = QStringLiteral("p-1");
        inputs.pacienteNombre = QStringLiteral("Bruno Castro");
        SesionesFijasPanel panel(inputs);
        testing_support::showScreen(&panel, QSize(520, 800));
        TurnoManualViewModel *model = panel.viewModel();
        // The panel sits on the wizard's last step from the start, so step 2 is expected without
        // passing through the patient and time steps.
        QVERIFY(spinUntil([&] { return !model->cargandoHorarios() && model->step() == 2; }));
        settle();
        // The note belongs to a current series. fixedSessionsPanel fills serieActual and sees it;
        // here the field is left unset and the note must not show.
        QVERIFY(!visibleNamed(&panel, QStringLiteral("sesiones-fijas-nota")));
        QCOMPARE(model->cadence(), 1);
        QCOMPARE(model->weekday(), kToday.dayOfWeek());
        QCOMPARE(panel.findChild<DeskSegmented *>(QStringLiteral("sesiones-fijas-frecuencia"))->selected().toInt(), 1);
        QVERIFY(!model->selectedSlot());
        QVERIFY(!panel.findChild<DeskTag *>(QStringLiteral("sesiones-fijas-reservadas"))->isVisible());
        // The button does act without a time chosen: it answers with a message in the footnote,
        // and the empty request list below shows that nothing was sent.
        QVERIFY(panel.findChild<AppButton *>(QStringLiteral("turno-manual-agendar"))->tap());
        settle();
        QCOMPARE(panel.findChild<TextLine *>(QStringLiteral("sesiones-fijas-footnote"))->text(),
                 QStringLiteral("Elige una hora."));
        QVERIFY(b.server.requestsTo(kManual).isEmpty());
    }

    // The appointments the wizard checks times against could not be read (an
    // error status or an answer that cannot be read), in both layouts: the
    // failure under the title with "Reintentar" on the patient step and on
    // the time step, where no time is offered and nothing is said of the day;
    // "Reintentar" brings the free times.
    void aFailedAgendaLoadSaysSo_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("dark");
        for (const QSize size : {QSize(420, 860), QSize(1280, 800)})
            for (const bool unreadable : {false, true})
                for (const bool dark : {false, true})
                    if (!dark || !unreadable)
                        QTest::newRow(qPrintable(QStringLiteral("%1 %2%3")
                                                     .arg(size.width() < 600 ? u"compact" : u"desktop")
                                                     .arg(unreadable ? u"unreadable" : u"500")
                                                     .arg(dark ? u" dark" : u"")))
                            << size << unreadable << dark;
    }

    void aFailedAgendaLoadSaysSo()
    {
        QFETCH(QSize, size);
        QFETCH(bool, unreadable);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        AgendaBackend b(size);
        const QByteArray agendaPath = "/api/app/staff/agenda";
        if (unreadable)
            b.server.faults().answerNext(agendaPath, DevReply::text(200, "{\"sin cerrar\": [", "application/json"), 50);
        else
            b.server.faults().status(agendaPath, 500, 50);
        // Built after the fault is in place, because the agenda is requested while the page opens.
        Wizard w(b);
        b.window->show();
        QVERIFY(spinUntil([&] { return w.model()->pageLoadFailed(); }));
        settle();
        const QString notice = QStringLiteral("turno-manual-load-error");
        QVERIFY(visibleNamed(w.view, notice));
        QCOMPARE(visibleNamed<TextLine>(w.view, notice + QStringLiteral("-message"))->text(),
                 QStringLiteral("No se pudieron cargar tus horarios."));
        QVERIFY(visibleNamed(w.view, notice + QStringLiteral("-retry")));

        // The time step: no time offered, nothing said of the day.
        w.search(QStringLiteral("zzzz"));
        w.view->field(QStringLiteral("nombre"))->insert(QStringLiteral("Rocío"));
        w.view->field(QStringLiteral("apellido"))->insert(QStringLiteral("Núñez"));
        QTest::keyClicks(w.view->field(QStringLiteral("telefono")), QStringLiteral("099 123 456"));
        settle();
        w.tapMain();
        QCOMPARE(w.model()->step(), 1);
        QVERIFY(visibleNamed(w.view, notice));
        // With the appointments unknown, offering times could double-book, and saying that the day
        // is full or outside hours would be a claim without data. All three widgets must therefore
        // be absent.
        QCOMPARE(visibleNamed(w.view, QStringLiteral("turno-manual-slot-grid")), nullptr);
        QCOMPARE(visibleNamed(w.view, QStringLiteral("turno-manual-slots-message")), nullptr);
        QCOMPARE(visibleNamed(w.view, QStringLiteral("turno-manual-fuera-de-horario")), nullptr);
        QVERIFY_GEOMETRY(b.window.get());
        // Error and unreadable rows show the same notice. Saving only the error rows keeps two
        // rows of the same size from writing the same file name.
        if (!unreadable)
            QVERIFY(!testing_support::saveScreen(b.window.get(),
                                                 testing_support::screenName(QStringLiteral("turno-manual-load-failed"),
                                                                             size, dark))
                         .isEmpty());

        // The fault has to be lifted before the tap, or the retry would meet the same failure.
        b.server.faults().clear();
        QVERIFY(visibleNamed<AppButton>(w.view, notice + QStringLiteral("-retry"))->tap());
        QVERIFY(spinUntil([&] { return w.model()->pageContentKnown() && !w.model()->cargandoHorarios(); }));
        settle();
        // The QTRY forms look again while running the event loop, so the notice may go and the
        // grid may appear a little after the model reports its content.
        QTRY_COMPARE(visibleNamed(w.view, notice), nullptr);
        QTRY_VERIFY(visibleNamed(w.view, QStringLiteral("turno-manual-slot-grid")) != nullptr);
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Takes the wizard's three steps at four window sizes, plus the panel once, so each theme
    // yields 13 images. Geometry is checked before each save, so a broken layout fails the test
    // before its picture is written.
    void screenshots()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        const QString scheme = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        for (const QSize size : {QSize(420, 860), QSize(1040, 800), QSize(1280, 800), QSize(1440, 900)}) {
            // Builds the size part of the file name: 420 gives "-compact", 1040 gives "-desktop",
            // 1280 and 1440 keep their number. Two sizes with the same suffix would overwrite each
            // other's images.
            const QString width = size.width() < 600    ? QStringLiteral("-compact")
                                  : size.width() == 1040 ? QStringLiteral("-desktop")
                                                         : QStringLiteral("-%1").arg(size.width());
            AgendaBackend b(size);
            Wizard w(b);
            b.window->show();
            // A search without matches brings up the new-patient fields, so the first picture
            // shows the step in its longest form.
            w.search(QStringLiteral("zzzz"));
            w.view->field(QStringLiteral("nombre"))->insert(QStringLiteral("Rocío"));
            w.view->field(QStringLiteral("apellido"))->insert(QStringLiteral("Núñez"));
            QTest::keyClicks(w.view->field(QStringLiteral("telefono")), QStringLiteral("099 123 456"));
            settle();
            QVERIFY_GEOMETRY(b.window.get());
            QVERIFY(!testing_support::saveScreen(b.window.get(), "turno-manual-paciente" + width + scheme).isEmpty());
            w.tapMain();
            QVERIFY(spinUntil([&] { return !w.model()->slotsOfDay().isEmpty(); }));
            w.model()->selectSlot(w.model()->slotsOfDay().at(2));
            settle();
            QVERIFY_GEOMETRY(b.window.get());
            QVERIFY(!testing_support::saveScreen(b.window.get(), "turno-manual-horario" + width + scheme).isEmpty());
            w.tapMain();
            w.model()->selectCadence(1);
            settle();
            // Gives the page 200 ms of real time with the event loop running, so late updates from
            // the change of cadence are in before the picture is taken.
            spinUntil([] { return false; }, 200);
            settle();
            QVERIFY_GEOMETRY(b.window.get());
            QVERIFY(!testing_support::saveScreen(b.window.get(), "turno-manual-repeticion" + width + scheme).isEmpty());
        }
        {
            AgendaBackend b(QSize(1280, 800));
            b.server.faults().status(kDaily, 500, 50);
            b.agenda->setFocusDate(kToday);
            // On a weekly series from 16 March, 13 April is the fifth date. The picture therefore
            // shows one taken date among twelve, which is the count of 11 awaited below.
            b.server.store().addReservation(appointmentAt(QDate(2026, 4, 13), 15, 20, 50));
            SesionesFijasPanel::Inputs inputs;
            inputs.pacienteId = QStringLiteral("p-1");
            inputs.pacienteNombre = QStringLiteral("Ana María Pérez");
            inputs.weekday = 1;
            inputs.hora = QStringLiteral("15:00");
            inputs.cadence = 1;
            inputs.serieActual = QStringLiteral("Lunes 15:00 cada semana");
            SesionesFijasPanel panel(inputs);
            testing_support::showScreen(&panel, QSize(520, 800));
            QVERIFY(spinUntil([&] { return panel.viewModel()->serieReservadas() == 11; }));
            settle();
            QVERIFY_GEOMETRY(&panel);
            QVERIFY(!testing_support::saveScreen(&panel, "sesiones-fijas-panel" + scheme).isEmpty());
        }
    }
};

// The Q_OBJECT class is declared in a .cpp, so moc's output has to be included after it; without
// that include the program would not link.
QTEST_MAIN(TestTurnoManualScreens)
#include "test_turno_manual_screens.moc"

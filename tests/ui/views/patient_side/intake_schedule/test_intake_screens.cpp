/*
 * Opens the pages of patient intake (welcome, form, time choice and the wait for a therapist) in a
 * window of the asked size and checks what they show, where it stands and whether it moves under a
 * click. A page test runs in one order: theme, rig, signed-in patient, faults or zone if needed,
 * route, wait for the view model, then layout at the row's size. The order matters because the
 * page reads the model and the layout follows the width. Helpers above the class hold the shared
 * steps, and most page tests also save a picture per size and theme. Two tests need no rig and
 * check the calendar card and the desktop card geometry directly.
 */
#include "core/service_locator.h"
#include "text/whole_brackets.h"
#include "routing/navigator_state_extension.h"
#include "routing/routes.h"
#include "support/geometry_check.h"
#include "services/patient_side/intake_draft_store.h"
#include "support/intake_rig.h"
#include "ui/views/patient_side/intake_schedule/intake_calendar_card.h"
#include "ui/views/patient_side/intake_schedule/intake_schedule_desktop.h"
#include "ui/views/patient_side/intake_schedule/intake_schedule_view.h"
#include "ui/views/patient_side/intake_schedule/intake_schedule_view_model.h"
#include "ui/views/patient_side/intake_form/intake_form_view.h"
#include "ui/views/patient_side/intake_form/intake_form_view_model.h"
#include "ui/views/patient_side/intake_welcome/intake_welcome_view.h"
#include "ui/views/patient_side/intake_welcome/intake_welcome_view_model.h"
#include "ui/views/patient_side/waiting_therapist/waiting_therapist_view.h"
#include "ui/views/patient_side/waiting_therapist/waiting_therapist_view_model.h"
#include "ui/widgets/agenda/time_slot_card.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/select_chip.h"
#include "ui/widgets/common/sticky_bottom_bar.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QScrollBar>
#include "dev_reply.h"

#include <QTest>
#include <QTextLayout>

using namespace testing_support;

namespace {

// Replaces the whole navigation stack, so the page under test is the one on show whatever the rig
// opened before it.
void open(IntakeRig &rig, const char *route)
{
    rig.navigation->clearStackAndShow(QString::fromLatin1(route));
}

// Waits until the current page is a View and returns it. The result is null when the wait gives
// up, so callers check it before use.
template<class View>
View *shown(IntakeRig &rig)
{
    View *view = nullptr;
    // The assignment runs again at each poll, and a page of another type casts to null, so a page
    // still on its way out does not end the wait.
    spinUntil([&] { return (view = qobject_cast<View *>(rig.navigation->currentPage())) != nullptr; });
    return view;
}

// Adds the rows for the plain page tests. They fetch the columns "size" and "dark", so the rows
// added here must carry both names and types.
void addRows()
{
    addScreenRows(compactScreenSizes());
}

// Shows the window at its size and lets the screen choose its layout.
void lay(IntakeRig &rig, LayoutHost *host, const QSize &size)
{
    // The window takes its size first, because the host picks compact or desktop by width. The
    // events are run last, so that callers measure widgets already moved to their new places.
    showScreen(rig.window.get(), size);
    host->refresh();
    QCoreApplication::processEvents();
}

// Scrolls the page until `widget` shows, `margin` clear of the page's edges,
// where a person can point at it.
void bringIntoView(QWidget *widget, int margin)
{
    // Climbs from the widget to its nearest scroll area and stops there, so outer areas keep their
    // position. A widget outside any scroll area is left where it is. The margin applies above and
    // below, not at the sides.
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up)) {
            area->ensureWidgetVisible(widget, 0, margin);
            break;
        }
    QCoreApplication::processEvents();
}

// Rows of each size with the device in the clinic's zone or another one, in
// both themes.
void addZoneRows(const QList<QSize> &sizes)
{
    // Each size gives four rows, two zones by two themes. The suffixes keep the row names
    // distinct, such as "-other-zone-dark" after the size.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("otherZone");
    QTest::addColumn<bool>("dark");
    for (const QSize &size : sizes)
        for (const bool otherZone : {false, true})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(sizeName(size) + (otherZone ? "-other-zone" : "-same-zone")
                                         + (dark ? "-dark" : "-light")))
                    << size << otherZone << dark;
}

// Lucía's slot page laid out at `size` with at least two times of the day
// loaded, the device in another zone when asked; none when it does not show.
IntakeScheduleView *openSlotPage(IntakeRig &rig, const QSize &size, bool otherZone)
{
    // The zone changes before the intake opens and the page is built, so nothing on the page is
    // worked out first in the clinic's zone.
    if (otherZone)
        rig.deviceZone.setZone("America/Mexico_City");
    rig.openLuciasIntake();
    rig.window->show();
    open(rig, Routes::intakeScheduleView);
    auto *view = shown<IntakeScheduleView>(rig);
    if (!view)
        return nullptr;
    // Callers click the first and the last time as two different ones, which takes at least two.
    // Waiting for idle as well keeps a late answer from changing the page while it is being
    // measured.
    IntakeScheduleViewModel *vm = view->viewModel();
    if (!spinUntil([&] { return vm->daySlots().size() >= 2 && !vm->anyBusy(); }))
        return nullptr;
    lay(rig, view->host(), size);
    return view;
}

// Checks the geometry of the whole window and saves its picture under a name made of page, size
// and theme. The checks return from this function alone: a failure marks the test as failed, yet
// the caller goes on with its next line.
void check(IntakeRig &rig, const QString &name, const QSize &size, bool dark)
{
    showScreen(rig.window.get(), size);
    // Runs the event loop for a moment after the resize, so pending layout and paint work is done
    // before the geometry is read.
    QTest::qWait(30);
    QVERIFY_GEOMETRY(rig.window.get());
    QVERIFY(!saveScreen(rig.window.get(), screenName(name, size, dark)).isEmpty());
}

} // namespace

// Qt Test runs each private slot as a test, and one with a "_data" partner once per row of that
// partner. The class has no fields: a test keeps its rig, theme and counters as locals, so a row
// does not depend on the one before it.
class TestIntakeScreens : public QObject
{
    Q_OBJECT

private slots:
    void welcome_data() { addRows(); }
    // Shows the welcome page with its form loaded and checks that the start button can be pressed.
    void welcome()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Declared before the rig, so the theme is in force while the window is built and is
        // destroyed after it, as locals go in reverse order.
        ScreenTheme theme(dark);
        IntakeRig rig(intakePinnedMicros, size);
        rig.openLuciasIntake();
        rig.window->show();
        open(rig, Routes::intakeWelcomeView);
        auto *view = shown<IntakeWelcomeView>(rig);
        QVERIFY(view);
        // The page is on show before its form has arrived. Both conditions are needed, since a
        // model that has not begun to load is idle too.
        QVERIFY(spinUntil([&] { return view->viewModel()->form().has_value() && !view->viewModel()->anyBusy(); }));
        lay(rig, view->host(), size);
        // The layout changes at exactly 840: a window 839 wide is compact, one 840 wide is
        // desktop.
        QCOMPARE(view->host()->showsDesktop(), size.width() >= 840);
        auto *start = view->findChild<AppButton *>(QStringLiteral("intake-start"));
        QVERIFY(start && start->hasAction());
        check(rig, QStringLiteral("intake-welcome"), size, dark);
    }

    void form_data() { addRows(); }
    // Takes two pictures of the form, from the top and scrolled to the answers, and between them
    // checks that its entries share one kind of field and one height.
    void form()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        IntakeRig rig(intakePinnedMicros, size);
        rig.openLuciasIntake();
        rig.window->show();
        rig.flow->patientName = QStringLiteral("Camila");
        open(rig, Routes::intakeFormView);
        auto *view = shown<IntakeFormView>(rig);
        QVERIFY(view);
        // A date and a scale answered, as the patient leaves them.
        IntakeFormViewModel *fields = view->viewModel();
        // The questions are picked by type and not by key, so the test follows the form when
        // questions are added or reordered. Questions of other types stay unanswered.
        for (const models::PreguntaAdmision &question : fields->preguntas()) {
            const QString key = IntakeFormViewModel::keyOf(question);
            if (question.tipo() == models::TipoPregunta::fecha)
                fields->setAnswer(models::RespuestaPreguntaDto({key, QStringLiteral("1990-05-14"), {}}));
            else if (question.tipo() == models::TipoPregunta::escala)
                fields->setAnswer(models::RespuestaPreguntaDto({key, QStringLiteral("10"), {}}));
        }
        lay(rig, view->host(), size);
        QVERIFY(view->findChild<QWidget *>(QStringLiteral("intake-continue")));
        check(rig, QStringLiteral("intake-form"), size, dark);
        // Scrolled to the date and the scale as they read once answered.
        QWidget *date = nullptr;
        // Looking up by name also finds hidden widgets, such as those of a layout not in use, so
        // the visible one is picked.
        for (QWidget *candidate : view->findChildren<QWidget *>(QStringLiteral("intake-fecha")))
            if (candidate->isVisible())
                date = candidate;
        QVERIFY(date);
        // The answer was stored as 1990-05-14 and must be read out in words, with the day first
        // and the month's name in Spanish.
        QCOMPARE(date->accessibleName(), QStringLiteral("Fecha elegida: 14 de mayo de 1990"));
        // Every entry of the form is the kit's text field, one look for all.
        for (QWidget *entry : view->findChildren<QWidget *>()) {
            // A widget scrolled out of sight still counts as visible in Qt, so this covers the
            // entries of the whole form and not just those on screen.
            if (!entry->isVisible() || !(qobject_cast<QLineEdit *>(entry) || qobject_cast<QTextEdit *>(entry)))
                continue;
            AppTextArea *kit = nullptr;
            // Climbs to the nearest text field around the entry. The loop ends as soon as one is
            // found, or at the window with none.
            for (QWidget *up = entry->parentWidget(); up && !kit; up = up->parentWidget())
                kit = qobject_cast<AppTextArea *>(up);
            // It is not enough that a text field surrounds the entry: the entry must be that
            // field's own editor.
            QVERIFY2(kit && kit->editor() == entry, qPrintable(describeWidget(entry)));
        }
        // The date is drawn as tall as the form's one-line text fields.
        for (AppTextArea *field : view->findChildren<AppTextArea *>())
            if (field->isVisible() && field->isSingleLine())
                QCOMPARE(date->height(), field->frame()->height());
        // Finds the scroll area that holds the date and stops at the nearest one.
        for (QWidget *ancestor = date->parentWidget(); ancestor; ancestor = ancestor->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(ancestor)) {
                // The date's place is taken within the scrolled content, so it does not depend on
                // the current scroll position. Taking off 60 leaves room above it: a date at 500
                // scrolls to 440. The scroll bar clamps a value outside its range.
                area->verticalScrollBar()->setValue(date->mapTo(area->widget(), QPoint()).y() - 60);
                break;
            }
        check(rig, QStringLiteral("intake-form-answers"), size, dark);
    }

    // On a computer without a keyring the form says its answers last only
    // while the window is open: beside "Continuar" that takes three lines on
    // a narrow window, and the bar takes them all in, at every width.
    void theKeepingNoteReadsWholeBesideContinuar_data()
    {
        // Seven widths in two themes make 14 rows. 839 is the last width below the 840 at which
        // the welcome page turns to its desktop layout, and 1280 lies well above it.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const int width : {420, 440, 460, 480, 560, 839, 1280})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(QString::number(width) + (dark ? "-dark" : "-light")))
                    << QSize(width, 800) << dark;
    }
    void theKeepingNoteReadsWholeBesideContinuar()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        IntakeRig rig(intakePinnedMicros, size);
        QTemporaryDir drafts;
        QVERIFY(drafts.isValid());
        // The store whose keyring lookup gives null must be in place before the intake opens, so
        // the flow finds this one when it asks how long drafts last. Drafts go to a temporary
        // directory that is removed when the test ends.
        core::locator().replace<IntakeDraftStore>(new IntakeDraftStore(
            IntakeDraftStore::Options{drafts.path(), []() -> SecureStore * { return nullptr; }}));
        rig.openLuciasIntake();
        // Whether drafts outlive the window has to be learned first. The check below and the note
        // on the form both rest on that answer.
        runSync(rig.flow->learnIntakeDraftLifetime());
        QVERIFY(!rig.flow->intakeDraftOutlivesTheWindow());
        rig.window->show();
        open(rig, Routes::intakeFormView);
        auto *view = shown<IntakeFormView>(rig);
        QVERIFY(view);
        lay(rig, view->host(), size);
        QWidget *note = nullptr;
        // More than one note may exist under this name, so the one that shows in the window is
        // taken.
        for (auto *candidate : view->findChildren<TextLine *>(QStringLiteral("intake-form-keeping")))
            if (candidate->isVisibleTo(rig.window.get()))
                note = candidate;
        QVERIFY(note);
        // The cast holds because the loop above assigned nothing but a TextLine.
        auto *line = static_cast<TextLine *>(note);
        QCOMPARE(line->text(), rig.flow->intakeDraftKeepingText(QString()));
        QVERIFY(!line->isElided());
        // The text wraps to the width it was given, so the height must cover what that width
        // needs. Being free of an ellipsis would not show that the last line is cut off.
        QVERIFY2(line->height() >= line->heightForWidth(line->width()), qPrintable(describeWidget(line)));
        // The bar is checked just where it shows. A layout without it still has the checks on the
        // note above.
        if (auto *bar = view->findChild<StickyBottomBar *>(); bar && bar->isVisibleTo(rig.window.get())) {
            // Every line of the note inside the bar, clear of its padding.
            const QRect inBar(line->mapTo(bar, QPoint()), line->size());
            // A rectangle's bottom is its last row, not the one after it. In a bar 100 high with
            // 16 of padding the limit is 85, so the note may end at row 84 at most, one pixel of
            // tolerance past row 83.
            QVERIFY2(inBar.bottom() < bar->height() - bar->layout()->contentsMargins().bottom() + 1,
                     qPrintable(describeWidget(line)));
            // The bar ends on the window's last row: 799 in a window 800 high.
            QCOMPARE(placeInWindow(bar).bottom(), rig.window->height() - 1);
        }
        check(rig, QStringLiteral("intake-form-no-keyring"), size, dark);
    }

    void schedule_data() { addRows(); }
    // Shows the page with a time already chosen, in the clinic's zone. The time is chosen through
    // the model here, while the tests below click on the cards themselves.
    void schedule()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        IntakeRig rig(intakePinnedMicros, size);
        rig.openLuciasIntake();
        rig.window->show();
        open(rig, Routes::intakeScheduleView);
        auto *view = shown<IntakeScheduleView>(rig);
        QVERIFY(view);
        IntakeScheduleViewModel *vm = view->viewModel();
        // The first time of the day is read below, so the list must not be empty, and the model
        // must be idle so that it is not replaced in between.
        QVERIFY(spinUntil([&] { return !vm->daySlots().isEmpty() && !vm->anyBusy(); }));
        lay(rig, view->host(), size);
        vm->selectSlot(vm->daySlots().first());
        QCoreApplication::processEvents();
        auto *submit = view->findChild<AppButton *>(QStringLiteral("intake-schedule-submit"));
        QVERIFY(submit && submit->hasAction());
        auto *summary = view->findChild<TextLine *>(QStringLiteral("intake-schedule-summary"));
        // The summary text exists once a time is chosen, which is why it is read after selectSlot.
        QVERIFY(summary && summary->text() == *vm->requestSummary());
        check(rig, QStringLiteral("intake-schedule"), size, dark);
    }

    void waiting_data() { addRows(); }
    // Takes the waiting page twice, with only the name filled in and with every field filled and
    // scrolled to the end, then measures the check marks against their fields.
    void waiting()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        IntakeRig rig(intakePinnedMicros, size);
        rig.signIn(devdemo::unassignedPatientEmail);
        rig.window->show();
        open(rig, Routes::waitingTherapistView);
        auto *view = shown<WaitingTherapistView>(rig);
        QVERIFY(view);
        QVERIFY(spinUntil([&] { return !view->viewModel()->anyBusy(); }));
        // The form has to be revealed first; the name and the typed fields below belong to it.
        view->viewModel()->revealTherapistForm();
        view->viewModel()->setNameText(QStringLiteral("Ana Gómez"));
        QCoreApplication::processEvents();
        check(rig, QStringLiteral("waiting-therapist"), size, dark);
        // Typed to the end: the digits, the check marks and the count.
        const QList<std::pair<const char *, QString>> typed{{"waiting-therapist-phone", QStringLiteral("91234567")},
                                                            {"waiting-therapist-license", QStringLiteral("141787")},
                                                            {"waiting-therapist-document", QStringLiteral("45678905")}};
        // The digits go in as key presses to the focused editor, so they pass through whatever the
        // field does with typing, which setting the text on the model would skip.
        for (const auto &[name, text] : typed) {
            auto *field = view->findChild<AppTextArea *>(QString::fromLatin1(name));
            QVERIFY(field);
            field->editor()->setFocus();
            QTest::keyClicks(field->editor(), text);
        }
        QCoreApplication::processEvents();
        auto *count = view->findChild<QWidget *>(QStringLiteral("waiting-therapist-count"));
        // Scrolls the area around the count to its very end, so the second picture shows the last
        // fields and the button under them.
        for (QWidget *ancestor = count->parentWidget(); ancestor; ancestor = ancestor->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(ancestor)) {
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                break;
            }
        check(rig, QStringLiteral("waiting-therapist-filled"), size, dark);
        // Each check mark stands on the middle of the box its field is typed
        // into, inside it; the boxes are as wide as the button below them.
        const QList<QWidget *> marks = view->findChildren<QWidget *>(QStringLiteral("waiting-therapist-check"));
        // Four fields are filled by now: the name through the model and the three typed ones.
        QCOMPARE(marks.size(), 4);
        auto *whatsApp = view->findChild<QWidget *>(QStringLiteral("waiting-therapist-whatsapp"));
        QVERIFY(whatsApp);
        for (QWidget *mark : marks) {
            AppTextArea *field = nullptr;
            // Climbs from the mark to the text field it belongs to, whose frame is the box
            // measured below.
            for (QWidget *up = mark->parentWidget(); up && !field; up = up->parentWidget())
                field = qobject_cast<AppTextArea *>(up);
            QVERIFY(field && mark->isVisible());
            // The mark's geometry is relative to its parent and the rectangle to the frame itself,
            // so the two can be compared as long as the mark is a direct child of the frame.
            QVERIFY2(field->frame()->rect().contains(mark->geometry()), qPrintable(field->objectName()));
            QCOMPARE(field->frame()->mapTo(view, QPoint(0, 0)).x(), whatsApp->mapTo(view, QPoint(0, 0)).x());
            QCOMPARE(field->frame()->width(), whatsApp->width());
            // Both middles are mapped to the view, as the two widgets have different parents.
            // Centres are whole pixels, hence the tolerance of one: a mark 20 high placed 14 down
            // in a box 49 high has its middle at 23 against 24.
            const int markMiddle = mark->mapTo(view, mark->rect().center()).y();
            const int boxMiddle = field->frame()->mapTo(view, field->frame()->rect().center()).y();
            QVERIFY2(qAbs(markMiddle - boxMiddle) <= 1,
                     qPrintable(field->objectName() + QStringLiteral(": %1 against %2").arg(markMiddle).arg(boxMiddle)));
        }
    }

    // On the compact slot page what the patient points at stays put: the
    // time card just chosen, the other cards, and the request button while
    // the bar below takes in the chosen time (and, in another time zone, the
    // therapist's and the local time, both of them). The card says it is the
    // chosen one; the bar stands on the window's bottom edge.
    void theSlotPageKeepsItsControlsUnderThePointer_data() { addZoneRows(compactScreenSizes()); }
    // Chooses the first time and then the last. The first click watches the button; the second
    // watches the card itself, or in another zone waits for the bar to grow.
    void theSlotPageKeepsItsControlsUnderThePointer()
    {
        QFETCH(QSize, size);
        QFETCH(bool, otherZone);
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        IntakeRig rig(intakePinnedMicros, size);
        auto *view = openSlotPage(rig, size, otherZone);
        QVERIFY(view);
        IntakeScheduleViewModel *vm = view->viewModel();
        QVERIFY(!view->host()->showsDesktop());
        // Makes sure the row really tests what its name says: the model must see a differing zone
        // exactly when one was set.
        QCOMPARE(vm->deviceZoneDiffers(), otherZone);
        QList<TimeSlotCard *> cards;
        // Keeps the cards in the order they were created, which the comparison with the day's
        // times further down relies on.
        for (TimeSlotCard *card : view->findChildren<TimeSlotCard *>(QStringLiteral("intake-slot")))
            if (card->isVisibleTo(view))
                cards << card;
        QVERIFY(cards.size() >= 2);
        // Each card is scrolled to in turn, so the page ends with the last one in view.
        for (TimeSlotCard *card : cards)
            bringIntoView(card, 0);
        auto *submit = view->findChild<AppButton *>(QStringLiteral("intake-schedule-submit"));
        QVERIFY(submit);
        // Before a time is chosen the zone lines keep no room in the bar: on a
        // small screen the times need it.
        auto *zoneLines = view->findChild<QWidget *>(QStringLiteral("intake-schedule-zone-lines"));
        QVERIFY(zoneLines && !zoneLines->isVisibleTo(view));
        // The click happens inside the function passed in, so the button's place can be compared
        // before, during and after it. Any scrolling has to be done earlier, or it would count as
        // movement.
        QVERIFY_NO_FAULTS(movesDuringFaults(
            submit, [&] { QTest::mouseClick(cards.first(), Qt::LeftButton); }, QStringLiteral("choosing a time")));
        QVERIFY(vm->selectedSlot() && submit->hasAction());
        auto *bar = view->findChild<StickyBottomBar *>();
        QVERIFY(bar);
        if (!otherZone) {
            QVERIFY_NO_FAULTS(movesWhenChosenFaults(cards.last()));
        } else {
            // In another zone the bar takes in the two times only now; the
            // time just chosen at the list's foot stays in sight above it.
            QTest::mouseClick(cards.last(), Qt::LeftButton);
            // The lines appear and the list scrolls over several turns of the event loop, so both
            // conditions are awaited together. Lines already shown with the card still under the
            // bar do not pass.
            QVERIFY(spinUntil([&] {
                return zoneLines->isVisibleTo(view)
                       && placeInWindow(cards.last()).bottom() < placeInWindow(bar).top();
            }));
        }
        // The last card's index must give the same entry in the model's list, which ties the card
        // clicked to the time stored.
        QCOMPARE(*vm->selectedSlot(), vm->daySlots().at(cards.size() - 1));
        QVERIFY(cards.last()->accessibleName().endsWith(QStringLiteral(", seleccionado")));
        // Both times of the request once a time is chosen in another zone.
        auto *therapistTime = view->findChild<TextLine *>(QStringLiteral("intake-schedule-therapist-time"));
        auto *localTime = view->findChild<TextLine *>(QStringLiteral("intake-schedule-local-time"));
        QVERIFY(therapistTime && localTime);
        // The two zone lines show exactly when the device's zone differs; in the clinic's own zone
        // they would repeat the summary.
        QCOMPARE(therapistTime->isVisibleTo(view), otherZone);
        QCOMPARE(localTime->isVisibleTo(view), otherZone);
        if (otherZone) {
            // The same words, each bracket unbreakable: a narrow bar breaks
            // the line before "(Hora del terapeuta · UTC−3)", never inside it.
            QCOMPARE(therapistTime->text(), ui::keepBracketsWhole(*vm->requestSummaryTherapist()));
            QCOMPARE(localTime->text(), ui::keepBracketsWhole(*vm->requestSummaryLocal()));
            for (const TextLine *line : {therapistTime, localTime}) {
                const QString text = line->text();
                // Takes everything from the first bracket to the end of the line. The check below
                // rejects an ordinary space in it, while a no-break space passes because it is
                // another character.
                const QString bracket = text.mid(text.indexOf(QLatin1Char('(')));
                QVERIFY2(text.contains(QLatin1Char('(')) && !bracket.contains(QLatin1Char(' ')), qPrintable(text));
            }
            QVERIFY(localTime->height() > 0);
            QVERIFY(!therapistTime->isElided() && !localTime->isElided());
            // They follow what is asked for, under the request, never above
            // the bar's caption.
            auto *summary = view->findChild<TextLine *>(QStringLiteral("intake-schedule-summary"));
            QVERIFY(summary);
            // Strictly greater, because bottom is the last row of the line above: the two may
            // touch but not share a row.
            QVERIFY(placeInWindow(therapistTime).top() > placeInWindow(summary).bottom());
            QVERIFY(placeInWindow(localTime).top() > placeInWindow(therapistTime).bottom());
        }
        // The point mapped is one row below the bar, so it equals the window's height and not the
        // height less one.
        QCOMPARE(bar->mapTo(rig.window.get(), QPoint(0, bar->height())).y(), rig.window->height());
        QVERIFY_GEOMETRY(rig.window.get());
        // The picture of the page as chosen, before the scroll bar check
        // stretches and restores the page (and with it where it is scrolled).
        QVERIFY(!saveScreen(rig.window.get(), screenName(otherZone ? QStringLiteral("intake-schedule-chosen-other-zone")
                                                                   : QStringLiteral("intake-schedule-chosen"),
                                                         size, dark))
                     .isEmpty());
        QVERIFY_KEEPS_PLACE_WITH_SCROLL_BAR(view);
    }

    // On the desktop slot page the request button stays where the patient
    // is about to click it while the summary takes in the chosen time (and,
    // in another time zone, the therapist's and the local time, which take
    // two lines each in the narrow summary card).
    void theDesktopSlotPageKeepsItsButtonUnderThePointer_data()
    {
        QList<QSize> sizes;
        // Keeps the sizes from 840 up, the ones that get the desktop layout, which the test then
        // asserts.
        for (const QSize &size : screenSizes())
            if (size.width() >= 840)
                sizes << size;
        addZoneRows(sizes);
    }
    // Chooses three times in a row, first, last and first again. The first two clicks watch the
    // request button and the third watches the option that is clicked.
    void theDesktopSlotPageKeepsItsButtonUnderThePointer()
    {
        QFETCH(QSize, size);
        QFETCH(bool, otherZone);
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        IntakeRig rig(intakePinnedMicros, size);
        auto *view = openSlotPage(rig, size, otherZone);
        QVERIFY(view);
        IntakeScheduleViewModel *vm = view->viewModel();
        QVERIFY(view->host()->showsDesktop());
        QCOMPARE(vm->deviceZoneDiffers(), otherZone);
        QList<QWidget *> options;
        for (QWidget *option : view->findChildren<QWidget *>(QStringLiteral("intake-slot-option")))
            if (option->isVisibleTo(view))
                options << option;
        QVERIFY(options.size() >= 2);
        auto *submit = view->findChild<AppButton *>(QStringLiteral("intake-schedule-submit"));
        // The button must start without an action; otherwise the same check after the click would
        // prove nothing.
        QVERIFY(submit && !submit->hasAction());
        bringIntoView(options.first(), 0);
        // The button is brought into view last, so the page is scrolled to where the patient would
        // press it when its place is measured.
        bringIntoView(submit, 80);
        QVERIFY_NO_FAULTS(movesDuringFaults(
            submit, [&] { QTest::mouseClick(options.first(), Qt::LeftButton); }, QStringLiteral("choosing a time")));
        QVERIFY(vm->selectedSlot() && submit->hasAction());
        // Scrolled outside the measured click, since the scrolling itself moves the button within
        // the window.
        bringIntoView(options.last(), 0);
        QVERIFY_NO_FAULTS(movesDuringFaults(
            submit, [&] { QTest::mouseClick(options.last(), Qt::LeftButton); }, QStringLiteral("choosing another time")));
        QCOMPARE(*vm->selectedSlot(), vm->daySlots().last());
        // Back to the first option, so the choice really changes; choosing the last one again
        // would leave the page as it is.
        bringIntoView(options.first(), 80);
        QVERIFY_NO_FAULTS(movesWhenChosenFaults(options.first()));
        QCOMPARE(*vm->selectedSlot(), vm->daySlots().first());
        // The times of both zones show whole once a time is chosen.
        auto *summary = view->findChild<TextLine *>(QStringLiteral("intake-schedule-summary"));
        QVERIFY(summary && summary->text() == *vm->requestSummary());
        auto *zoneTimes = view->findChild<TextLine *>(QStringLiteral("intake-schedule-zone-times"));
        QVERIFY(zoneTimes);
        QCOMPARE(zoneTimes->isVisibleTo(view), otherZone);
        if (otherZone) {
            // The same words, the spaces of each zone's bracket unbreakable.
            QString shown = zoneTimes->text();
            // replace changes the string in place, so it works on a copy of the label's text. With
            // the no-break spaces turned plain, the rest must equal the model's two texts, the
            // therapist's first, with a line break between them.
            QCOMPARE(shown.replace(QChar(0x00A0), QLatin1Char(' ')),
                     *vm->requestSummaryTherapist() + QLatin1Char('\n') + *vm->requestSummaryLocal());
            QVERIFY(!zoneTimes->isElided());
            // No line of the card breaks inside a bracket.
            const QString drawn = zoneTimes->displayText();
            for (const QString &paragraph : drawn.split(QLatin1Char('\n'))) {
                // Wraps the paragraph again with the label's font and width to learn where its
                // lines break, which the label's size does not tell. The result holds while the
                // font, wrap mode and width match those of the label.
                QTextLayout layout(paragraph, zoneTimes->style().font());
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                layout.setTextOption(option);
                layout.beginLayout();
                while (true) {
                    // createLine gives an invalid line once the text is used up, which ends the
                    // loop.
                    QTextLine line = layout.createLine();
                    if (!line.isValid())
                        break;
                    // The width decides how much text the line takes, so it must be set before the
                    // line's range is read and before the next line is created.
                    line.setLineWidth(zoneTimes->width());
                    const QString part = paragraph.mid(line.textStart(), line.textLength());
                    // A line broken inside a bracket has an opening sign without its closing one:
                    // "(Hora del" counts one against none and fails.
                    QVERIFY2(part.count(QLatin1Char('(')) == part.count(QLatin1Char(')')), qPrintable(part));
                }
                layout.endLayout();
            }
        }
        QVERIFY_GEOMETRY(rig.window.get());
        QVERIFY(!saveScreen(rig.window.get(), screenName(otherZone ? QStringLiteral("intake-schedule-desktop-chosen-other-zone")
                                                                   : QStringLiteral("intake-schedule-desktop-chosen"),
                                                         size, dark))
                     .isEmpty());
    }

    // The form's choice chips keep their place, and their row its lines, when
    // the patient chooses one.
    void formChoicesStayUnderThePointer_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize &size : compactScreenSizes())
            QTest::newRow(qPrintable(sizeName(size))) << size;
    }
    // Chooses each chip in turn on one page, so a later chip is tested with the earlier choices
    // already made.
    void formChoicesStayUnderThePointer()
    {
        QFETCH(QSize, size);
        // One theme is enough here, as this test compares places and saves no picture.
        ScreenTheme theme(false);
        IntakeRig rig(intakePinnedMicros, size);
        rig.openLuciasIntake();
        rig.window->show();
        open(rig, Routes::intakeFormView);
        auto *view = shown<IntakeFormView>(rig);
        QVERIFY(view);
        lay(rig, view->host(), size);
        QVERIFY(!view->host()->showsDesktop());
        QList<SelectChip *> chips;
        // Chips without an action cannot be chosen, so they are left out, along with those that do
        // not show.
        for (SelectChip *chip : view->findChildren<SelectChip *>())
            if (chip->isVisibleTo(view) && chip->hasAction())
                chips << chip;
        QVERIFY(chips.size() >= 2);
        // The chip is scrolled 80 clear of the edges before the measured choice, so the scrolling
        // is not taken for movement. as_const keeps the loop from detaching the list.
        for (SelectChip *chip : std::as_const(chips)) {
            bringIntoView(chip, 80);
            QVERIFY_NO_FAULTS(movesWhenChosenFaults(chip));
        }
        QVERIFY_GEOMETRY(rig.window.get());
        QVERIFY_KEEPS_PLACE_WITH_SCROLL_BAR(view);
    }

    // The free days that could not be read (an error status or an answer
    // that cannot be read), in both layouts: the failure with "Reintentar" in
    // place of the therapist, the calendar and the times; "Reintentar" brings
    // them.
    void theSlotPageWhoseLoadFailed_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("dark");
        // The dark unreadable case is left out, which makes three rows per size and six in all:
        // both failures in light, and the error status in dark.
        for (const QSize size : {QSize(420, 860), QSize(1280, 800)})
            for (const bool unreadable : {false, true})
                for (const bool dark : {false, true})
                    if (!dark || !unreadable)
                        QTest::newRow(qPrintable(QStringLiteral("%1x%2 %3%4")
                                                     .arg(size.width())
                                                     .arg(size.height())
                                                     .arg(unreadable ? u"unreadable" : u"500")
                                                     .arg(dark ? u" dark" : u"")))
                            << size << unreadable << dark;
    }

    // Runs through the failure and the way out of it: the page opens on failing requests, shows
    // the notice, and after the faults are cleared the retry fills it.
    void theSlotPageWhoseLoadFailed()
    {
        QFETCH(QSize, size);
        QFETCH(bool, unreadable);
        QFETCH(bool, dark);
        ScreenTheme theme(dark);
        IntakeRig rig(intakePinnedMicros, size);
        rig.openLuciasIntake();
        rig.window->show();
        // The star covers the requests under this path, so the free days and the times fail alike.
        const QByteArray path = "/api/app/public-booking/*";
        // The faults are set before the page opens, so its first load meets them. The unreadable
        // answer has status 200 and a JSON text that is never closed, so it fails in the reading
        // and not by its status.
        if (unreadable)
            rig.server.faults().answerNext(path, DevReply::text(200, "{\"sin cerrar\": [", "application/json"), 50);
        else
            rig.server.faults().status(path, 500, 50);
        open(rig, Routes::intakeScheduleView);
        auto *view = shown<IntakeScheduleView>(rig);
        QVERIFY(view);
        lay(rig, view->host(), size);
        IntakeScheduleViewModel *vm = view->viewModel();
        QVERIFY(spinUntil([&] { return vm->pageLoadFailed(); }));
        QCoreApplication::processEvents();
        // Gives the first visible widget of that name, or null. The cast on the last line makes
        // both returns the same type, which the lambda's deduced return type needs.
        const auto visible = [view](const QString &name) {
            for (QWidget *widget : view->findChildren<QWidget *>(name))
                if (widget->isVisibleTo(view))
                    return widget;
            return static_cast<QWidget *>(nullptr);
        };
        const QString notice = QStringLiteral("intake-schedule-load-error");
        // The model knows of the failure before the page has redrawn, so the notice is awaited.
        QTRY_VERIFY(visible(notice) != nullptr);
        QVERIFY(visible(notice + QStringLiteral("-retry")) != nullptr);
        // A failed load must not read as a day without free times. The two names below are those
        // of the compact cards and the desktop options, so both layouts are covered by the same
        // lines.
        QCOMPARE(visible(QStringLiteral("intake-schedule-no-slots")), nullptr);
        QCOMPARE(visible(QStringLiteral("intake-slot")), nullptr);
        QCOMPARE(visible(QStringLiteral("intake-slot-option")), nullptr);
        // Both failures would save under the same picture name for a given size and theme, so just
        // the error status takes one.
        if (!unreadable)
            check(rig, QStringLiteral("intake-schedule-load-failed"), size, dark);

        // Cleared before the tap, so the retry's requests reach a server that answers.
        rig.server.faults().clear();
        QVERIFY(qobject_cast<AppButton *>(visible(notice + QStringLiteral("-retry")))->tap());
        QVERIFY(spinUntil([&] { return vm->pageContentKnown() && !vm->anyBusy(); }));
        // The notice leaves when the page redraws, some turns after the model is ready.
        QTRY_COMPARE(visible(notice), nullptr);
        QVERIFY(!vm->daySlots().isEmpty());
    }

    // Holds the answer with the times to see the page while it loads, then lets it through, and
    // then gives the same day an empty list.
    void theSlotPageWhileLoadingAndWithoutSlots()
    {
        IntakeRig rig(intakePinnedMicros, QSize(1280, 800));
        rig.openLuciasIntake();
        rig.window->show();
        // The hold must be set before the page opens, or the answer could arrive before the
        // placeholders are looked at.
        rig.server.faults().hold("/api/app/public-booking/time-slots");
        open(rig, Routes::intakeScheduleView);
        auto *view = shown<IntakeScheduleView>(rig);
        lay(rig, view->host(), QSize(1280, 800));
        // Waits until the request has reached the server and is held there, so the page is known
        // to be loading when it is examined.
        QVERIFY(spinUntil([&] { return rig.server.heldCount() == 1; }));
        QCoreApplication::processEvents();
        QVERIFY(view->viewModel()->busy(IntakeScheduleViewModel::slotsKey()));
        // Four inert placeholder times, nothing to tap, the button off.
        const auto options = view->findChildren<QWidget *>(QStringLiteral("intake-slot-placeholder"));
        QCOMPARE(options.size(), 4);
        QVERIFY(view->findChildren<QWidget *>(QStringLiteral("intake-slot-option")).isEmpty());
        QVERIFY(!view->findChild<AppButton *>(QStringLiteral("intake-schedule-submit"))->hasAction());
        rig.server.releaseHeld();
        QVERIFY(spinUntil([&] { return !view->viewModel()->anyBusy(); }));

        // A day without free slots.
        rig.server.faults().answerNext("/api/app/public-booking/time-slots", DevReply::json(nlohmann::ordered_json::array()));
        // Choosing the day that is already selected asks for its times again, and that request
        // gets the empty list prepared above.
        view->viewModel()->selectDay(view->viewModel()->selectedDay());
        // The day's answer and the page's update both come a few turns later.
        TextLine *none = nullptr;
        // The line is looked up at each poll, as it may not exist until the page has been updated.
        QVERIFY(spinUntil([&] {
            none = view->findChild<TextLine *>(QStringLiteral("intake-schedule-no-slots"));
            return !view->viewModel()->anyBusy() && none && none->isVisibleTo(view);
        }));
    }

    // Weeks start on Monday; cells are 44 high and 6 apart; only free days
    // answer; the previous-month button fades while it has nothing to do.
    void theCalendarCardLaysOutItsWeeks()
    {
        // The callbacks write to these by reference. They are declared before the card and so
        // outlive it.
        int chosen = 0;
        int previous = 0;
        int next = 0;
        IntakeCalendarCard card;
        card.setParams({.month = QDate(2026, 3, 1), // a Sunday
                        .title = QStringLiteral("Marzo 2026"),
                        .freeDays = {3, 4, 10},
                        .selectedDay = 4,
                        .todayDay = 2,
                        .canShowPrevious = false,
                        .onSelect = [&chosen](int day) { chosen = day; },
                        .onPrevious = [&previous] { ++previous; },
                        .onNext = [&next] { ++next; }});
        card.resize(340, 500);
        card.show();
        // Waits until the window is on screen, so the cells have their final geometry before they
        // are measured.
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Weeks start on Monday, so a month that begins on a Sunday has six empty cells before day
        // 1.
        QCOMPARE(card.leadingBlanks(), 6);
        const QList<TapSurface *> cells = card.dayCells();
        QCOMPARE(cells.size(), 31);
        // Day 1 stands in the last column, so its right edge gives the width of the grid. One is
        // added because right is the last column of pixels.
        const int gridWidth = cells[0]->geometry().right() + 1; // day 1 ends the first week
        QCOMPARE(cells[1]->x(), 0);
        // Day 2 is the first Monday, one row below day 1: 44 of cell and 6 of gap make 50 from row
        // to row.
        QCOMPARE(cells[1]->y() - cells[0]->y(), IntakeCalendarCard::kCellHeight + IntakeCalendarCard::kCellGap);
        QCOMPARE(cells[2]->x() - cells[1]->geometry().right() - 1, IntakeCalendarCard::kCellGap);
        // Seven columns share the width left by six gaps of 6. A grid 300 wide gives (300 − 36) /
        // 7 = 37.7, so whole-pixel cells of 37 or 38 both pass.
        QVERIFY(qAbs(cells[1]->width() - (gridWidth - 6 * 6) / 7.0) <= 1);
        for (TapSurface *cell : cells)
            QCOMPARE(cell->height(), 44);
        // Six weeks: the last row holds day 30 and 31.
        QCOMPARE(cells[30]->y(), cells[0]->y() + 5 * 50);

        // Cells count from zero, so index 1 is day 2. It is today and not among the free days, and
        // its name says both; day 3 is free and has neither addition.
        QCOMPARE(cells[1]->accessibleName(), QStringLiteral("lunes 2 de marzo, hoy, sin horarios"));
        QCOMPARE(cells[2]->accessibleName(), QStringLiteral("martes 3 de marzo"));
        QCOMPARE(cells[3]->accessibleChecked(), std::optional<bool>(true));
        QVERIFY(!cells[1]->isEnabled());
        // A tap on a day that is not free is refused, and the callback does not run.
        QVERIFY(!cells[1]->tap());
        // Index 9 is day 10, and the callback gets the day of the month, not the index.
        QVERIFY(cells[9]->tap());
        QCOMPARE(chosen, 10);

        // The button has no action although a callback was given: canShowPrevious decides.
        QVERIFY(!card.previousButton()->hasAction());
        QCOMPARE(card.previousButton()->paintOpacity(), 0.4);
        QCOMPARE(card.previousButton()->toolTip(), QStringLiteral("Mes anterior"));
        QCOMPARE(card.nextButton()->toolTip(), QStringLiteral("Mes siguiente"));
        QCOMPARE(card.previousButton()->width(), card.previousButton()->height());
        QVERIFY(card.nextButton()->tap());
        QCOMPARE(next, 1);

        // February of a leap year, starting on a Tuesday, without today.
        card.setParams({.month = QDate(2028, 2, 1), .title = QStringLiteral("Febrero 2028"), .canShowPrevious = true,
                        .onPrevious = [&previous] { ++previous; }});
        // The same card takes new values: 29 days, and one empty cell because 1 February 2028 is a
        // Tuesday. No today is given, so no cell may be named as such.
        QCOMPARE(card.dayCells().size(), 29);
        QCOMPARE(card.leadingBlanks(), 1);
        for (TapSurface *cell : card.dayCells())
            QVERIFY(!cell->accessibleName().contains(QStringLiteral("hoy")));
        // The count goes to 1 here, which also shows that nothing called the callback earlier in
        // the test.
        QVERIFY(card.previousButton()->tap());
        QCOMPARE(previous, 1);
    }

    // Checks the calendar on the page against the view model, for the current month and after
    // moving on to the next.
    void theDesktopCalendarFollowsTheModel()
    {
        IntakeRig rig(intakePinnedMicros, QSize(1280, 800));
        rig.openLuciasIntake();
        rig.window->show();
        open(rig, Routes::intakeScheduleView);
        auto *view = shown<IntakeScheduleView>(rig);
        IntakeScheduleViewModel *vm = view->viewModel();
        QVERIFY(spinUntil([&] { return !vm->daySlots().isEmpty() && !vm->anyBusy(); }));
        lay(rig, view->host(), QSize(1280, 800));
        IntakeCalendarCard *card = nullptr;
        // The calendar belongs to the desktop layout, so it is looked for after the page is laid
        // out at 1280.
        QVERIFY(spinUntil([&] { return (card = view->findChild<IntakeCalendarCard *>()) != nullptr; }));
        QVERIFY(vm->isCurrentMonth());
        QVERIFY(!card->previousButton()->hasAction());
        // Days count from 1 and cells from 0, hence the subtraction.
        QVERIFY(card->dayCells().at(vm->today() - 1)->accessibleName().contains(QStringLiteral("hoy")));
        QCOMPARE(card->findChild<TextLine *>(QStringLiteral("intake-calendar-title"))->text(), vm->monthTitle());
        // Any free day will do, so the first one the container gives is used. Reading it needs at
        // least one free day in the month.
        const int freeDay = *vm->freeDays().constBegin();
        QVERIFY(card->dayCells().at(freeDay - 1)->isEnabled());

        // Kept from before the tap to tell when the month has changed. Being idle alone would not
        // do, as the model is idle before the tap takes effect.
        const QDate month = vm->month();
        QVERIFY(card->nextButton()->tap());
        QVERIFY(spinUntil([&] { return vm->month() != month && !vm->anyBusy(); }));
        // The card follows the model a little later, so its button is awaited separately before
        // the title is read.
        QVERIFY(spinUntil([&] { return card->previousButton()->hasAction(); }));
        QCOMPARE(card->findChild<TextLine *>(QStringLiteral("intake-calendar-title"))->text(), vm->monthTitle());
        // Today lies in the month before this one, so no cell may carry the word.
        for (TapSurface *cell : card->dayCells())
            QVERIFY(!cell->accessibleName().contains(QStringLiteral("hoy")));
    }

    // Checks the placing of the three cards by numbers alone, without a window. The arguments are
    // the width and then the height of each card.
    void threeCardsByWidth()
    {
        // The widths fill the row exactly: 340 + 20 + 300 + 20 + 280 = 960. Each card keeps its
        // own height.
        const QList<QRect> row = IntakeScheduleDesktop::cardRects(960, 300, 200, 100);
        QCOMPARE(row[0], QRect(0, 0, 340, 300));
        QCOMPARE(row[1], QRect(360, 0, 300, 200));
        QCOMPARE(row[2], QRect(680, 0, 280, 100));
        // 1056 is 96 more than 960, and the first card gets a third of that, 32. The last card
        // must end on the full width, with no pixels lost to rounding.
        const QList<QRect> wide = IntakeScheduleDesktop::cardRects(1056, 1, 1, 1);
        QCOMPARE(wide[0].width(), 340 + 32);
        QCOMPARE(wide[2].right() + 1, 1056);
        // At 700 two cards share the row, and the third goes under the taller of them at 300 + 20
        // = 320, over the full width.
        const QList<QRect> pair = IntakeScheduleDesktop::cardRects(700, 300, 200, 100);
        QCOMPARE(pair[0].y(), pair[1].y());
        QCOMPARE(pair[2], QRect(0, 320, 700, 100));
        // 659 is one short of 340 + 20 + 300, so the cards stand in one column: the second at 300
        // + 20 = 320, the third at 320 + 200 + 20 = 540.
        const QList<QRect> column = IntakeScheduleDesktop::cardRects(659, 300, 200, 100);
        QCOMPARE(column[1].y(), 320);
        QCOMPARE(column[2].y(), 540);
    }
};

// Supplies the main function, with the application object that widgets need. The moc output is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestIntakeScreens)
#include "test_intake_screens.moc"

/*
 * Drives the booking request screen through Qt Test, from widget taps down to the calls its server
 * receives. Apart from the width table, a test builds an AgendaBackend, scripts faults on its
 * server where needed, and mounts a Screen on that backend's api. It then waits until the view
 * model is idle before looking up widgets by object name. Results are checked on three sides: what
 * is visible, what the view model holds, and which requests the server recorded. Replies for the
 * first load must be scripted before the Screen exists, because no test starts that load itself.
 * Dialogs opened from the page are searched for under the backend's window, not under the screen's
 * root.
 */
#include "ui/views/agenda/booking_request/booking_request_compact.h"
#include "ui/views/agenda/booking_request/booking_request_desktop.h"
#include "ui/views/agenda/booking_request/booking_request_view.h"
#include "ui/views/agenda/booking_request/booking_request_view_model.h"
#include "ui/views/agenda/booking_request/reject_request_dialog.h"

#include "dev_reply.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "support/agenda_backend.h"
#include "support/geometry_check.h"
#include "support/screenshots.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

using testing_support::AgendaBackend;
using testing_support::runSync;
using testing_support::spinUntil;
using Json = nlohmann::ordered_json;
using models::ReservationDto;

namespace {

// These ids must match the requests the backend is seeded with. Tomas's request is the one
// selected when a Screen is opened without a reservation, and Camila's is at index 1; tests script
// answers for them on that basis.
const QString kTomas = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c4001");
const QString kCamila = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c4002");
const QString kJulieta = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c4003");
const QByteArray kPending = "/api/app/staff/pending-requests";
// Ends in a slash because the reservation id is appended to it.
const QByteArray kAnswers = "/api/app/respuesta-formulario-admision/by-reservation/";

// staffPath(kTomas, "accept") gives "/api/app/staff/7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c4001/accept".
// The same string arms a fault and looks up the recorded requests, so both sides stay in step.
QByteArray staffPath(const QString &id, const char *action)
{
    return QByteArray("/api/app/staff/") + id.toUtf8() + "/" + action;
}

// Searches the whole subtree and skips hidden matches, because several widgets can share one
// object name. Returns null when none is visible, which lets the polls below wait for a widget to
// appear or to go away.
template<typename T = QWidget>
T *visibleNamed(QWidget *root, const QString &name)
{
    for (T *candidate : root->findChildren<T *>(name))
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

// Handling one event can post others, such as a layout request after a resize, so a single pass
// may stop halfway. This does not wait for time to pass: a timer that is not yet due stays
// pending.
void settle()
{
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// The id travels as a string, and an answer's preguntaId has to be the same string for the two to
// be paired.
Json question(int id, const QString &text, bool required)
{
    return Json{{"id", QString::number(id).toStdString()}, {"pregunta", text.toStdString()}, {"tipo", 0}, {"obligatoria", required}};
}

// Six answered questions, one about health and safety.
Json sixAnswers(const QString &reservationId)
{
    Json questions = Json::array();
    Json answers = Json::array();
    const QStringList texts{"¿Qué te trae a consulta?", "Salud y seguridad", "¿Hiciste terapia antes?",
                            "¿Qué te gustaría trabajar?", "¿Cómo preferís las sesiones?", "¿Cómo llegaste a mí?"};
    // Index i becomes id i + 1 on both sides, so question "2", "Salud y seguridad", gets the text
    // "Respuesta 2". Only ids 1 and 2 are marked as required.
    for (int i = 0; i < texts.size(); ++i) {
        questions.push_back(question(i + 1, texts.at(i), i < 2));
        answers.push_back(Json{{"preguntaId", std::to_string(i + 1)}, {"texto", "Respuesta " + std::to_string(i + 1)}, {"valores", Json::array()}});
    }
    return Json{{"id", "r"},         {"formularioId", "f"}, {"formularioNombre", "Admisión general"}, {"pacienteId", ""},
                {"reservationId", reservationId.toStdString()}, {"creationTime", "2026-03-11T12:00:00Z"},
                {"preguntas", questions}, {"respuestas", answers}};
}

// The review screen inside a shell scope that shows its sidebar or not.
struct Screen {
    // Without a reservation the screen loads the pending list and picks a request itself; with one
    // it opens on that request. Tests pass sidebar as true when they expect the desktop layout and
    // false for the compact one.
    Screen(AgendaBackend &b, QSize size, bool sidebar, std::optional<ReservationDto> reservation = std::nullopt)
    {
        // Done before the view is built, so that the view finds a service bound to this backend. A
        // service left by an earlier test would still refer to the api of a backend that has gone
        // out of scope.
        core::locator().replace<FormulariosAdmisionService>(new FormulariosAdmisionService(*b.api));
        b.show();
        root = std::make_unique<DesktopShellScope>();
        // Set before the view is created, so the view meets the shell scope in its final state.
        root->setHasSidebar(sidebar);
        auto *layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new BookingRequestView(reservation, nullptr, root.get());
        layout->addWidget(view);
        testing_support::showScreen(root.get(), size);
    }
    BookingRequestViewModel *model() const { return view->viewModel(); }
    // Both casts give null when the host holds no view of that type, so a test can check which
    // layout is in use by testing the pointer.
    BookingRequestCompact *compact() const { return qobject_cast<BookingRequestCompact *>(view->host()->compactView()); }
    BookingRequestDesktop *desktop() const { return qobject_cast<BookingRequestDesktop *>(view->host()->desktopView()); }

    // Owns the whole widget tree, including view, which is a plain pointer valid only as long as
    // root. Tests declare the Screen after its backend, so the widgets are destroyed first, while
    // the api they use still exists.
    std::unique_ptr<DesktopShellScope> root;
    BookingRequestView *view = nullptr;
};

} // namespace

class TestBookingRequestScreens : public QObject
{
    Q_OBJECT

private slots:
    // loadAll has to return an empty list. A failure here makes Qt Test skip all the test
    // functions, so no geometry or screenshot is judged without the fonts.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }
    // Runs before each test function and each data row, so the variable is set before any widget
    // is built.
    void init() { qputenv("HALVORA_NO_ANIMATIONS", "1"); }

    void listBesideOrAboveTheDetail_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("list");
        // The pairs 639/640 and 879/880 pin both sides of each step. Below 640 the result is -1,
        // meaning no list beside the detail; up to 879 it stays at 260; from 880 it grows as 300 +
        // (width - 880) / 4, so 1280 gives 300 + 100 = 400.
        QTest::newRow("639") << 639 << -1;
        QTest::newRow("640") << 640 << 260;
        QTest::newRow("879") << 879 << 260;
        QTest::newRow("880") << 880 << 300;
        QTest::newRow("1280") << 1280 << 400;
    }

    void listBesideOrAboveTheDetail()
    {
        QFETCH(int, width);
        QFETCH(int, list);
        QCOMPARE(BookingRequestDesktop::listWidthFor(width), list);
    }

    void desktopListAndDetail()
    {
        AgendaBackend b;
        // Scripted before the Screen is built, since the answers of the first selected request are
        // fetched during the first load.
        b.server.faults().answerNext(kAnswers + kTomas.toUtf8(), DevReply::json(sixAnswers(kTomas)));
        Screen screen(b, QSize(1280, 800), true);
        QVERIFY(screen.desktop());
        // anyBusy() alone could be false before loading has begun, so the list size is required as
        // well. The answers get a wait of their own because they come from a separate call.
        QVERIFY(spinUntil([&] { return screen.model()->requests().size() >= 3 && !screen.model()->anyBusy(); }));
        QVERIFY(spinUntil([&] { return screen.model()->answerRows().size() == 6; }));
        settle();
        BookingRequestDesktop *page = screen.desktop();
        // The expected count is read from the model, so the texts and rows below are checked
        // against the loaded list and not against a fixed number.
        const int count = int(screen.model()->requests().size());
        QCOMPARE(page->findChild<TextLine *>(QStringLiteral("desktop-page-subtitle"))->text(),
                 QString::number(count) + QStringLiteral(" pendientes"));
        QCOMPARE(page->findChild<TextLine *>(QStringLiteral("booking-request-list-heading"))->text(),
                 QStringLiteral("Pendientes · ") + QString::number(count));
        const auto rows = page->findChildren<QWidget *>(QStringLiteral("booking-request-row"));
        int shownRows = 0;
        // findChildren also returns hidden rows, so only the visible ones are counted.
        for (QWidget *row : rows)
            shownRows += row->isVisible() ? 1 : 0;
        QCOMPARE(shownRows, count);
        QVERIFY(visibleNamed(page, QStringLiteral("booking-request"))); // the page header
        // Only Camila's request has a note: one third line and its card when selected.
        int notes = 0;
        for (QWidget *note : page->findChildren<QWidget *>(QStringLiteral("booking-request-row-note")))
            notes += note->isVisible() ? 1 : 0;
        QCOMPARE(notes, 1);
        // The selected request is Tomas's, which has no note, so the detail must not show a note
        // card.
        QVERIFY(!visibleNamed(page, QStringLiteral("booking-request-note")));
        // The list at 1280 wide: 300 + (width - 880) / 4 of the area it is given.
        const int area = page->findChild<QWidget *>(QStringLiteral("booking-request-list-detail"))->width();
        // Compared with the width of the containing area and not with the window's 1280, because
        // the list is sized from the space left to it. An area of 1080, for instance, would give
        // 300 + 200 / 4 = 350.
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("booking-request-list"))->width(),
                 BookingRequestDesktop::listWidthFor(area));

        // Six answers: five rows and the toggle; then all six.
        auto answersShown = [&] {
            int shown = 0;
            for (QWidget *row : page->findChildren<QWidget *>(QStringLiteral("booking-request-answer")))
                shown += row->isVisible() ? 1 : 0;
            return shown;
        };
        QCOMPARE(answersShown(), 5);
        auto *toggle = visibleNamed<AppButton>(page, QStringLiteral("booking-request-answers-toggle"));
        QVERIFY(toggle);
        // The label gives the total of six, not the single hidden answer. The compact page's own
        // label counts the hidden ones instead.
        QCOMPARE(toggle->params().label, QStringLiteral("Ver las 6 respuestas"));
        QVERIFY(toggle->tap());
        settle();
        QCOMPARE(answersShown(), 6);
        QCOMPARE(toggle->params().label, QStringLiteral("Ver menos"));
        QVERIFY(visibleNamed(page, QStringLiteral("booking-request-safety")));
        // Polled, because this widget may appear later than the answers do.
        QVERIFY(spinUntil([&] { return visibleNamed(page, QStringLiteral("booking-request-still-free")) != nullptr; }));

        // While an accept is held every decision button is disabled.
        b.server.faults().hold(staffPath(kTomas, "accept"));
        QVERIFY(page->acceptButton()->tap());
        {
            QWidget *dialog = nullptr;
            // The accept passes through a confirmation dialog here, while compactOneRequest
            // reaches the submitting state straight from the tap. The assignment inside the
            // predicate keeps the pointer found by the last poll. Space on the focused main button
            // presses it from the keyboard.
            QVERIFY(spinUntil([&] { return (dialog = visibleNamed(b.window.get(), QStringLiteral("dialog-basic-content"))); }));
            dialog->findChild<QWidget *>(QStringLiteral("dialog-main"))->setFocus();
            QTest::keyClick(dialog->findChild<QWidget *>(QStringLiteral("dialog-main")), Qt::Key_Space);
        }
        QVERIFY(spinUntil([&] { return screen.model()->submitting(); }));
        settle();
        QCOMPARE(page->acceptButton()->params().label, QStringLiteral("Aceptando..."));
        // QVERIFY2 prints the object name, so a failure tells which of the four buttons was still
        // enabled.
        for (AppButton *button : {page->acceptButton(), page->moveButton(), page->writeButton(), page->rejectButton()})
            QVERIFY2(button->looksDisabled(), qPrintable(button->objectName()));
    }

    void desktopWrapsBelowItsBreakpoints()
    {
        AgendaBackend b;
        b.server.faults().answerNext(kAnswers + kCamila.toUtf8(), DevReply::json(sixAnswers(kCamila)));
        Screen screen(b, QSize(900, 800), true);
        QVERIFY(spinUntil([&] { return screen.model()->requests().size() >= 3 && !screen.model()->anyBusy(); }));
        // Camila's request is the one with a note, and the test needs that note as a side item.
        // runSync waits for the selection to finish before the page is examined.
        runSync(screen.model()->selectIndex(1));
        settle();
        BookingRequestDesktop *page = screen.desktop();
        QVERIFY(visibleNamed(page, QStringLiteral("booking-request-note")));
        auto *list = page->findChild<QWidget *>(QStringLiteral("booking-request-list"));
        auto *detail = page->findChild<QWidget *>(QStringLiteral("booking-request-detail"));
        const int area = page->findChild<QWidget *>(QStringLiteral("booking-request-list-detail"))->width();
        // The check depends on the area's real width, because the window's 900 is not all given to
        // it. Below 640 listWidthFor gives -1, and list and detail need not share a top edge.
        if (area >= 640)
            QCOMPARE(list->y(), detail->y());
        // Narrow: the list stands above the detail, the side items above the answers.
        screen.root->resize(560, 800);
        settle();
        // A predicate that is never true turns spinUntil into a plain wait, here 50 ms, while
        // events keep running. Its result is ignored on purpose. The settle() calls around it deal
        // with the resize and with whatever the wait set off.
        spinUntil([] { return false; }, 50);
        settle();
        QVERIFY(list->geometry().bottom() < detail->geometry().top());
        auto *note = page->findChild<QWidget *>(QStringLiteral("booking-request-note"));
        auto *answers = page->findChild<QWidget *>(QStringLiteral("booking-request-answers"));
        // The two widgets may have different parents, so both points are mapped to the page. The
        // note's bottom edge must not lie below the top edge of the answers.
        QVERIFY(note->mapTo(page, QPoint(0, note->height())).y() <= answers->mapTo(page, QPoint(0, 0)).y());
    }

    void desktopRejectDialogCancelledSendsNothing()
    {
        AgendaBackend b;
        Screen screen(b, QSize(1280, 800), true);
        QVERIFY(spinUntil([&] { return screen.model()->requests().size() >= 3 && !screen.model()->anyBusy(); }));
        settle();
        // Taken before anything is rejected, because the current reservation may change afterwards
        // and the recorded path is looked up by this id.
        const QString id = screen.model()->currentReservation()->id();
        QVERIFY(screen.desktop()->rejectButton()->tap());
        QWidget *dialog = nullptr;
        QVERIFY(spinUntil([&] { return (dialog = visibleNamed(b.window.get(), QStringLiteral("reject-request-dialog"))); }));
        QCOMPARE(dialog->findChild<TextLine *>(QStringLiteral("reject-request-text"))->text(),
                 QStringLiteral("Vas a rechazar el turno que pidió ") + screen.model()->firstName() +
                     QStringLiteral(". Podés indicar un motivo opcional."));
        QVERIFY(dialog->findChild<AppButton *>(QStringLiteral("reject-request-cancel"))->tap());
        QVERIFY(spinUntil([&] { return !visibleNamed(b.window.get(), QStringLiteral("reject-request-dialog")); }));
        // An absent request can only be shown by giving a late one time to arrive; checking at
        // once would pass even if the cancel had sent something.
        spinUntil([] { return false; }, 200);
        QVERIFY(b.server.requestsTo(staffPath(id, "reject")).isEmpty());

        // Typed and sent.
        QVERIFY(screen.desktop()->rejectButton()->tap());
        QVERIFY(spinUntil([&] { return (dialog = visibleNamed(b.window.get(), QStringLiteral("reject-request-dialog"))); }));
        dialog->findChild<AppTextArea *>(QStringLiteral("reject-request-reason"))->setText(QStringLiteral("Esa semana no atiendo"));
        QVERIFY(dialog->findChild<AppButton *>(QStringLiteral("reject-request-confirm"))->tap());
        // The server's record covers the whole test, so exactly one request also confirms that the
        // cancelled round sent none.
        QVERIFY(spinUntil([&] { return b.server.requestsTo(staffPath(id, "reject")).size() == 1; }));
        QCOMPARE(QString::fromStdString((*b.server.requestsTo(staffPath(id, "reject")).first().json)["reason"].get<std::string>()),
                 QStringLiteral("Esa semana no atiendo"));
    }

    // A rejection whose connection drops after the server read it: the failure
    // is told, and the dialog opened again holds the reason typed, which the
    // retry sends once; in both widths.
    void aDroppedRejectKeepsTheReasonForTheRetry_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("desktop") << true;
        QTest::newRow("compact") << false;
    }

    void aDroppedRejectKeepsTheReasonForTheRetry()
    {
        QFETCH(bool, desktop);
        const QSize size = desktop ? QSize(1280, 800) : QSize(420, 860);
        AgendaBackend b(size);
        ReservationDto julieta;
        // The screen takes a whole ReservationDto, so it is fetched through the backend's booking
        // service. It is copied because the list lives only as long as the loop. If the id is not
        // found, julieta stays default constructed.
        for (const ReservationDto &r : runSync(b.booking->getPendingRequests()))
            if (r.id() == kJulieta)
                julieta = r;
        Screen screen(b, size, desktop, julieta);
        // Waits for any request and not for three, since the compact page opened on a given
        // reservation lists just that one.
        QVERIFY(spinUntil([&] { return !screen.model()->requests().isEmpty() && !screen.model()->anyBusy(); }));
        settle();
        const QString dialogName = desktop ? QStringLiteral("reject-request-dialog") : QStringLiteral("reject-request-compact-dialog");
        const QString prefix = desktop ? QStringLiteral("reject-request-") : QStringLiteral("reject-request-compact-");
        // The same button is tapped again for the retry, so the test relies on the page keeping
        // its widgets after the failure.
        AppButton *rejectButton = desktop ? screen.desktop()->rejectButton() : screen.compact()->rejectButton();
        // The desktop dialog edits the reason in an AppTextArea and the compact one in a
        // QLineEdit. findChild needs the right type to reach text().
        const auto reasonIn = [&](QWidget *dialog) {
            return desktop ? dialog->findChild<AppTextArea *>(prefix + QStringLiteral("reason"))->text()
                           : dialog->findChild<QLineEdit *>(prefix + QStringLiteral("reason"))->text();
        };
        const QString typed = QStringLiteral("Esa semana no atiendo por la tarde, perdón.");
        const QByteArray path = staffPath(kJulieta, "reject");

        QVERIFY(rejectButton->tap());
        QWidget *dialog = nullptr;
        QVERIFY(spinUntil([&] { return (dialog = visibleNamed(b.window.get(), dialogName)); }));
        if (desktop)
            dialog->findChild<AppTextArea *>(prefix + QStringLiteral("reason"))->setText(typed);
        else
            dialog->findChild<QLineEdit *>(prefix + QStringLiteral("reason"))->setText(typed);
        // Armed just before the confirm, so it hits this rejection. The server records the dropped
        // request too, which is why the count is 1 here and 2 after the retry.
        b.server.faults().drop(path);
        QVERIFY(dialog->findChild<AppButton *>(prefix + QStringLiteral("confirm"))->tap());
        QWidget *failure = nullptr;
        QVERIFY(spinUntil([&] { return (failure = visibleNamed(b.window.get(), QStringLiteral("dialog-basic-content"))); }));
        QCOMPARE(failure->findChild<QLabel *>(QStringLiteral("dialog-title"))->text(), QStringLiteral("No se pudo completar"));
        // Exactly one request: the failure is reported to the user without a silent resend.
        QCOMPARE(b.server.requestsTo(path).size(), 1);
        failure->findChild<QPushButton *>(QStringLiteral("dialog-main"))->click();
        // Waits for submitting() to end as well as for the dialog to close, since a decision
        // button tapped while a submission is running may be disabled.
        QVERIFY(spinUntil([&] { return !visibleNamed(b.window.get(), QStringLiteral("dialog-basic-content")) && !screen.model()->submitting(); }));
        settle();
        // Still Julieta's request on screen, not whichever is first in the list.
        QCOMPARE(screen.model()->currentReservation()->id(), kJulieta);

        // Opened again: the reason is there, and one tap sends it once.
        QVERIFY(rejectButton->tap());
        QVERIFY(spinUntil([&] { return (dialog = visibleNamed(b.window.get(), dialogName)); }));
        QCOMPARE(reasonIn(dialog), typed);
        QVERIFY(dialog->findChild<AppButton *>(prefix + QStringLiteral("confirm"))->tap());
        QVERIFY(spinUntil([&] { return b.server.requestsTo(path).size() == 2; }));
        // The poll above stops as soon as it sees two requests. The extra 200 ms would reveal a
        // third one from a double send.
        spinUntil([] { return false; }, 200);
        QCOMPARE(b.server.requestsTo(path).size(), 2);
        QCOMPARE(QString::fromStdString((*b.server.requestsTo(path).last().json)["reason"].get<std::string>()), typed);
        // Once the rejection has gone through, the model must drop the kept text, or it would turn
        // up in a later dialog.
        QVERIFY(screen.model()->unsentRejectReason().isEmpty());
    }

    // A reason typed, then the dialog closed without rejecting ("Cancelar"
    // or Escape): nothing is sent, and the dialog opened again holds what
    // was written, in both widths; cleared, it is gone.
    void aReasonTypedOutlivesItsDialog_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("escape");
        // The four rows cross both layouts with both ways of closing the dialog.
        QTest::newRow("desktop, Cancelar") << true << false;
        QTest::newRow("desktop, Escape") << true << true;
        QTest::newRow("compact, Cancelar") << false << false;
        QTest::newRow("compact, Escape") << false << true;
    }

    void aReasonTypedOutlivesItsDialog()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, escape);
        const QSize size = desktop ? QSize(1280, 800) : QSize(420, 860);
        AgendaBackend b(size);
        ReservationDto julieta;
        for (const ReservationDto &r : runSync(b.booking->getPendingRequests()))
            if (r.id() == kJulieta)
                julieta = r;
        Screen screen(b, size, desktop, julieta);
        QVERIFY(spinUntil([&] { return !screen.model()->requests().isEmpty() && !screen.model()->anyBusy(); }));
        settle();
        const QString dialogName = desktop ? QStringLiteral("reject-request-dialog") : QStringLiteral("reject-request-compact-dialog");
        const QString prefix = desktop ? QStringLiteral("reject-request-") : QStringLiteral("reject-request-compact-");
        AppButton *rejectButton = desktop ? screen.desktop()->rejectButton() : screen.compact()->rejectButton();
        const auto reasonIn = [&](QWidget *dialog) {
            return desktop ? dialog->findChild<AppTextArea *>(prefix + QStringLiteral("reason"))->text()
                           : dialog->findChild<QLineEdit *>(prefix + QStringLiteral("reason"))->text();
        };
        const QString typed = QStringLiteral("Ese lunes no atiendo");
        // Returns null on failure because QVERIFY cannot be used here: it expands to a plain
        // return, which does not fit a lambda that returns a value. The caller checks the pointer.
        // Each opening looks the dialog up afresh, as an earlier pointer may be dead.
        const auto open = [&]() -> QWidget * {
            QWidget *dialog = nullptr;
            if (!rejectButton->tap() || !spinUntil([&] { return (dialog = visibleNamed(b.window.get(), dialogName)); }))
                return nullptr;
            return dialog;
        };
        // The reason's own editor, where the keys go.
        const auto field = [&](QWidget *dialog) -> QWidget * {
            if (desktop)
                return dialog->findChild<AppTextArea *>(prefix + QStringLiteral("reason"))->editor();
            return dialog->findChild<QLineEdit *>(prefix + QStringLiteral("reason"));
        };
        // Escape is sent to the reason's editor, where a user would be typing, so it must travel
        // from there to close the dialog. The tap's own result is not used; what counts is that
        // the dialog disappears in time.
        const auto close = [&](QWidget *dialog) {
            if (escape)
                QTest::keyClick(field(dialog), Qt::Key_Escape);
            else
                dialog->findChild<AppButton *>(prefix + QStringLiteral("cancel"))->tap();
            return spinUntil([&] { return !visibleNamed(b.window.get(), dialogName); });
        };

        QWidget *dialog = open();
        QVERIFY(dialog);
        // Sent as key events, so the text takes the route of real typing, whereas the retry test
        // sets it directly.
        QTest::keyClicks(field(dialog), typed);
        QCOMPARE(reasonIn(dialog), typed);
        QVERIFY(close(dialog));
        spinUntil([] { return false; }, 200);
        QVERIFY(b.server.requestsTo(staffPath(kJulieta, "reject")).isEmpty());
        // The text outlives the dialog because the view model holds it; the next opening is filled
        // from there.
        QCOMPARE(screen.model()->unsentRejectReason(), typed);

        dialog = open();
        QVERIFY(dialog);
        QCOMPARE(reasonIn(dialog), typed);
        // Select all and Delete empty the field through the keyboard. Qt treats a null QString and
        // an empty one as equal, so the comparison with QString() only asks for no text.
        QTest::keyClick(field(dialog), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field(dialog), Qt::Key_Delete);
        QCOMPARE(reasonIn(dialog), QString());
        QVERIFY(close(dialog));
        // Closing with an empty field must overwrite the kept text. If empty input were ignored,
        // the old reason would return at the third opening.
        QVERIFY(screen.model()->unsentRejectReason().isEmpty());
        dialog = open();
        QVERIFY(dialog);
        QCOMPARE(reasonIn(dialog), QString());
        QVERIFY(close(dialog));
    }

    void compactOneRequest()
    {
        AgendaBackend b(QSize(420, 860));
        ReservationDto julieta;
        for (const ReservationDto &r : runSync(b.booking->getPendingRequests()))
            if (r.id() == kJulieta)
                julieta = r;
        Screen screen(b, QSize(420, 860), false, julieta);
        // Opened on one reservation, the compact page holds exactly one request, so the segments
        // must stay hidden. compactSegmentsFromTwoRequests covers the opposite case.
        QVERIFY(spinUntil([&] { return screen.model()->requests().size() == 1 && !screen.model()->anyBusy(); }));
        settle();
        BookingRequestCompact *page = screen.compact();
        QVERIFY(page);
        QVERIFY(!visibleNamed(page, QStringLiteral("booking-request-segments")));
        QCOMPARE(page->acceptButton()->params().label, QStringLiteral("Aceptar ") + screen.model()->shortSlotLine());
        QVERIFY(spinUntil([&] { return visibleNamed(page, QStringLiteral("booking-request-still-free")) != nullptr; }));
        // Four answers of the seeded form: three rows and "Ver 4 respuestas más"... as many as hidden.
        const int hidden = screen.model()->intakeHiddenCount();
        if (hidden > 0)
            QCOMPARE(visibleNamed<TextLine>(page, QStringLiteral("booking-request-intake-more"))->text(),
                     QStringLiteral("Ver ") + QString::number(hidden) + QStringLiteral(" respuestas más"));

        // The compact reject dialog, cancelled: nothing sent.
        QVERIFY(page->rejectButton()->tap());
        QWidget *dialog = nullptr;
        QVERIFY(spinUntil([&] { return (dialog = visibleNamed(b.window.get(), QStringLiteral("reject-request-compact-dialog"))); }));
        QVERIFY(dialog->findChild<AppButton *>(QStringLiteral("reject-request-compact-cancel"))->tap());
        spinUntil([] { return false; }, 200);
        QVERIFY(b.server.requestsTo(staffPath(kJulieta, "reject")).isEmpty());

        // While accepting, every decision is disabled, "Otro horario" too.
        b.server.faults().hold(staffPath(kJulieta, "accept"));
        QVERIFY(page->acceptButton()->tap());
        // No confirmation dialog comes between the tap and the submission here, unlike in
        // desktopListAndDetail.
        QVERIFY(spinUntil([&] { return screen.model()->submitting(); }));
        settle();
        QCOMPARE(page->acceptButton()->params().label, QStringLiteral("Aceptando..."));
        for (AppButton *button : {page->acceptButton(), page->writeButton(), page->otherTimeButton(), page->rejectButton()})
            QVERIFY2(button->looksDisabled(), qPrintable(button->objectName()));
    }

    // A staff profile that cannot be read, with the clinic's zone read
    // before: the requests show in both layouts with their answers offered,
    // and the page says nothing failed.
    void theRequestsShowWhenOnlyTheProfileFails_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("compact") << false;
        QTest::newRow("desktop") << true;
    }

    void theRequestsShowWhenOnlyTheProfileFails()
    {
        QFETCH(bool, desktop);
        const QSize size = desktop ? QSize(1280, 800) : QSize(420, 860);
        AgendaBackend b(size);
        // Set before the Screen is built, so the first read of the profile already fails.
        b.server.faults().status("/api/app/staff/me", 500, 20);
        Screen screen(b, size, desktop);
        QVERIFY(spinUntil([&] { return screen.model()->requests().size() >= 3 && !screen.model()->anyBusy(); }));
        settle();
        QVERIFY(!screen.model()->pageLoadFailed());
        QVERIFY(!visibleNamed(screen.root.get(), QStringLiteral("booking-request-load-error")));
        // Shows that the profile was really requested; without this the test could pass with the
        // failure never met.
        QVERIFY(!b.server.requestsTo("/api/app/staff/me").isEmpty());
        if (desktop) {
            QVERIFY(screen.desktop());
        } else {
            QVERIFY(screen.compact());
            QVERIFY(!screen.compact()->acceptButton()->looksDisabled());
            QVERIFY(!screen.compact()->rejectButton()->looksDisabled());
        }
        QVERIFY_GEOMETRY(screen.root.get());
        // saveScreen reports failure with an empty result. The row's tag goes into the file name,
        // so the compact and desktop images do not overwrite each other.
        QVERIFY(!testing_support::saveScreen(screen.root.get(), QStringLiteral("booking-request-profile-unread-") +
                                                                    QString::fromLatin1(QTest::currentDataTag()))
                     .isEmpty());
    }

    void compactSegmentsFromTwoRequests()
    {
        AgendaBackend b(QSize(420, 860));
        // No reservation is passed, so the whole pending list loads and there is more than one
        // request to switch between.
        Screen screen(b, QSize(420, 860), false);
        QVERIFY(spinUntil([&] { return screen.model()->requests().size() >= 2 && !screen.model()->anyBusy(); }));
        settle();
        QVERIFY(visibleNamed(screen.compact(), QStringLiteral("booking-request-segments")));
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // Three sizes in two schemes make six rows, each named after its size and scheme.
        for (const QSize size : {QSize(420, 860), QSize(1280, 800), QSize(1440, 900)})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(testing_support::screenName(QStringLiteral("booking-request"), size, dark)))
                    << size << dark;
    }

    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Declared before any widget is built and kept in scope to the end, so every screen in
        // this row is made under the chosen theme.
        testing_support::ScreenTheme theme(dark);
        const QString scheme = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        // 420 falls on the compact side, 1280 and 1440 on the desktop side.
        const bool desktop = size.width() >= 840;
        {
            const QString layout = QLatin1Char('-') + testing_support::sizeName(size);
            {
                // Each inner block has its own backend, so the scripted answers and recorded
                // requests of one do not reach the next.
                AgendaBackend b(size);
                b.server.faults().answerNext(kAnswers + kTomas.toUtf8(), DevReply::json(sixAnswers(kTomas)));
                Screen screen(b, size, desktop);
                QVERIFY(spinUntil([&] { return screen.model()->answerRows().size() == 6 && !screen.model()->anyBusy(); }));
                spinUntil([] { return false; }, 150);
                settle();
                QVERIFY_GEOMETRY(screen.root.get());
                QVERIFY(!testing_support::saveScreen(screen.root.get(), "booking-request" + layout + scheme).isEmpty());
                // The file name carries no size. Only the 420 wide rows get here, so each scheme
                // writes this image once.
                if (!desktop) {
                    QVERIFY(screen.compact()->rejectButton()->tap());
                    QWidget *dialog = nullptr;
                    QVERIFY(spinUntil([&] {
                        return (dialog = visibleNamed(b.window.get(), QStringLiteral("reject-request-compact-dialog")));
                    }));
                    settle();
                    QVERIFY(!testing_support::saveScreen(dialog, "reject-request-compact-dialog" + scheme).isEmpty());
                }
            }
            {
                AgendaBackend b(size);
                b.server.faults().answerNext(kPending, DevReply::json(Json::array()), 10);
                Screen screen(b, size, desktop);
                // isEmpty() may also hold before anything has loaded. Requiring a recorded request
                // and an idle model makes sure the picture shows the empty state after loading.
                QVERIFY(spinUntil([&] {
                    return !b.server.requestsTo(kPending).isEmpty() && !screen.model()->anyBusy() && screen.model()->isEmpty();
                }));
                settle();
                QVERIFY_GEOMETRY(screen.root.get());
                QVERIFY(!testing_support::saveScreen(screen.root.get(), "booking-request-empty" + layout + scheme).isEmpty());
            }
        }
        // Limited to one of the two desktop sizes because this file name has no size either, and
        // 1440 would write the same image again.
        if (size.width() == 1280) {
            AgendaBackend b;
            RejectRequestDialog dialog(QStringLiteral("Julieta"));
            // The width is fixed at 520 and the height comes from the dialog's own size hint, so
            // the picture fits its content.
            testing_support::showScreen(&dialog, QSize(520, dialog.sizeHint().height()));
            QVERIFY(!testing_support::saveScreen(&dialog, "reject-request-dialog" + scheme).isEmpty());
        }
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header; without it the class's meta-object code would be missing at link time.
QTEST_MAIN(TestBookingRequestScreens)
#include "test_booking_request_screens.moc"

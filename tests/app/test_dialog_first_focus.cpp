// Every dialog and sheet of the program's registries, opened in the whole
// program (signed in, against the stand-in) the way its page opens it, and
// answered by real keys: one that exists to be written in opens with the
// caret in its field, where Space types; one that asks opens on its safe
// answer with the focus ring shown, however the person came to it (a click
// or a key), and Enter or Space there gives that answer. ("Procesando
// audio" is left out: it shows only while a recording's audio is on its way
// and answers by itself once nothing is left to send.)
#include "app/bottom_sheet_ui.h"
#include "app/dialog_ui.h"
#include "core/bottom_sheet_service.h"
#include "core/dialog_service.h"
#include "core/discard_question.h"
#include "core/focus_keeper.h"
#include "core/service_locator.h"
#include "routing/routes.h"
#include "services/shell/desktop_dialog_service.h"
#include "core/input_modality.h"
#include "dev_request.h"
#include "dev_server.h"
#include "support/geometry_check.h"
#include "support/overlay_window.h"
#include "support/person_walk.h"
#include "support/run_sync.h"
#include "support/running_program.h"
#include "ui/bottom_sheets/bottom_sheet_type.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/views/agenda/booking_request/reject_request_dialog.h"
#include "ui/views/agenda/cancel_series/cancel_series_dialog.h"
#include "ui/widgets/availability/copy_day_choices.h"
#include "ui/widgets/patients/share_patient_invite_sheet.h"
#include "ui/widgets/common/button_look.h"
#include "ui/widgets/common/tap_surface.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

// The answer as the page hears it, once it came.
using Result = std::function<std::optional<QString>()>;

// Starts the task and returns a poller: nothing until the task is done, then its outcome as a word
// the table can compare. It fits dialog and sheet responses alike because it needs only their
// `confirmed` member.
template<class Response>
Result watch(core::Task<std::optional<Response>> task)
{
    // The returned function holds its own copy of this shared pointer, so the result can still be
    // read after `watch` has returned and for as long as the test polls.
    auto answer = testing_support::start(std::move(task));
    return [answer]() -> std::optional<QString> {
        if (!answer->done)
            return std::nullopt;
        // The outer optional is the task's value, the inner one the response. With either empty
        // the overlay closed without an answer. No row expects "dismissed", so an asking overlay
        // that closes this way fails the comparison.
        if (!answer->value || !answer->value->has_value())
            return QStringLiteral("dismissed");
        return (*answer->value)->confirmed ? QStringLiteral("confirmed") : QStringLiteral("not confirmed");
    };
}

// The same poller for a dialog that answers with a bare value instead of a response. A value with
// no text form reads as "value " and nothing after it, which still counts as an answer.
Result watchValue(core::Task<std::optional<QVariant>> task)
{
    auto answer = testing_support::start(std::move(task));
    return [answer]() -> std::optional<QString> {
        if (!answer->done)
            return std::nullopt;
        if (!answer->value || !answer->value->has_value())
            return QStringLiteral("dismissed");
        return QStringLiteral("value ") + (*answer->value)->toString();
    };
}

// For a task that returns nothing there is only the end to report, so every way of closing reads
// as "closed".
Result watchDone(core::Task<> task)
{
    auto done = testing_support::start(std::move(task));
    return [done]() -> std::optional<QString> {
        return done->done ? std::optional<QString>(QStringLiteral("closed")) : std::nullopt;
    };
}

// The service is looked up at the moment of opening, so a program must be running by then. The
// type travels as an int, the same key its builder is registered under.
Result openDialog(DialogType type, core::DialogRequest request = {})
{
    return watch(core::locator().get<core::DialogService>().showCustomDialog(int(type), std::move(request)));
}

Result openSheet(BottomSheetType type, core::SheetRequest request = {})
{
    return watch(core::locator().get<core::BottomSheetService>().showCustomSheet(int(type), std::move(request)));
}

// The two contracts a row can be held to. `write`: the focus takes text, typing gives no answer,
// and Escape closes. `ask`: the focus is on the control `opensOn` with its ring shown, and one key
// there gives `answer`.
enum class Kind { write, ask };

// One overlay and what is expected of it. `open` is a function, so building the table opens
// nothing; the overlay appears only when the test calls it.
struct Row {
    const char *name;
    std::function<Result()> open;
    // The overlay's content.
    QString content;
    Kind kind;
    // Ask: the control it opens on, and what Enter or Space there answers.
    QString opensOn;
    // "open": the control acts inside the overlay, which stays; `acted`
    // says whether it did.
    QString answer;
    // Needed by rows whose answer is "open" and called for those alone. Such a row without it
    // would call an empty std::function, which throws.
    std::function<bool(QWidget *content)> acted = {};
};

// Built anew on each call, once to name the test rows and again inside each test, so the order
// must be the same every time: a test row carries only an index into this list. The openers
// capture the requests below by value, since these locals are gone when an overlay opens.
QList<Row> rows()
{
    // With an empty `secondary` this makes the plain notice, which has to open on its main button.
    // With both titles it makes the question, which has to open on the secondary one.
    const auto plain = [](QString main, QString secondary) {
        core::DialogRequest request;
        request.title = QStringLiteral("¿Cerrar sesión?");
        request.description = QStringLiteral("Vas a salir de tu cuenta en este dispositivo.");
        request.mainButtonTitle = std::move(main);
        request.secondaryButtonTitle = std::move(secondary);
        return request;
    };
    core::DialogRequest series;
    series.title = QStringLiteral("Cancelar turnos de la serie");
    series.description = QStringLiteral("Esta serie tiene 12 sesiones por delante.");
    series.barrierDismissible = true;
    core::SheetRequest confirmation;
    confirmation.title = QStringLiteral("¿Eliminar la plantilla?");
    confirmation.mainButtonTitle = QStringLiteral("Eliminar");
    confirmation.secondaryButtonTitle = QStringLiteral("Cancelar");
    core::SheetRequest notice;
    notice.title = QStringLiteral("Admisión adultos");
    notice.description = QStringLiteral("¿Cómo te llamás?\nAna López");
    core::SheetRequest copyDay;
    // The first day offered decides the control this sheet opens on: 3 March 2026 gives
    // "copy-day-2026-03-03" in the row below. Change one and the other must follow.
    copyDay.data = QVariant::fromValue(QList<QDate>{QDate(2026, 3, 3), QDate(2026, 3, 4)});
    core::DialogRequest info;
    info.title = QStringLiteral("Nota lista");
    info.description = QStringLiteral("La nota de la sesión ya está disponible.");
    return {
        {"the plain question", [=] { return watch(core::locator().get<core::DialogService>().showDialog(
                                         plain(QStringLiteral("Cerrar sesión"), QStringLiteral("Cancelar")))); },
         QStringLiteral("dialog-basic-content"), Kind::ask, QStringLiteral("dialog-secondary"),
         QStringLiteral("not confirmed")},
        {"the plain notice", [=] { return watch(core::locator().get<core::DialogService>().showDialog(
                                       plain(QStringLiteral("Entendido"), QString()))); },
         QStringLiteral("dialog-basic-content"), Kind::ask, QStringLiteral("dialog-main"), QStringLiteral("confirmed")},
        {"the discard question", [] { return watch(core::locator().get<core::DialogService>().showDialog(
                                          core::DiscardQuestion::request(QStringLiteral("¿Descartar los cambios?"),
                                                                         QStringLiteral("Lo que escribiste se va a perder.")))); },
         QStringLiteral("dialog-basic-content"), Kind::ask, QStringLiteral("dialog-secondary"),
         QStringLiteral("not confirmed")},
        {"infoAlert", [=] { return openDialog(DialogType::infoAlert, info); }, QStringLiteral("info-alert-dialog"),
         Kind::ask, QStringLiteral("info-alert-confirm"), QStringLiteral("confirmed")},
        {"patientName", [] { return openDialog(DialogType::patientName); }, QStringLiteral("patient-name-dialog"),
         Kind::ask, QStringLiteral("patient-name-got-it"), QStringLiteral("confirmed")},
        {"transcriptExcerpt", [] { return openDialog(DialogType::transcriptExcerpt); },
         QStringLiteral("transcript-excerpt-dialog"), Kind::ask, QStringLiteral("transcript-excerpt-close"),
         QStringLiteral("not confirmed")},
        {"startSession", [] { return openDialog(DialogType::startSession); }, QStringLiteral("start-session-dialog"),
         Kind::write, {}, {}},
        {"transcriptQuotePicker", [] { return openDialog(DialogType::transcriptQuotePicker); },
         QStringLiteral("transcript-quote-picker-dialog"), Kind::write, {}, {}},
        {"installApp", [] { return openDialog(DialogType::installApp); }, QStringLiteral("install-app-dialog"),
         Kind::ask, QStringLiteral("install-app-close"), QStringLiteral("not confirmed")},
        {"consentWarning", [] { return openDialog(DialogType::consentWarning); },
         QStringLiteral("consent-warning-dialog"), Kind::ask, QStringLiteral("consent-warning-cancel"),
         QStringLiteral("not confirmed")},
        {"inviteLinkInfo", [] { return openDialog(DialogType::inviteLinkInfo); },
         QStringLiteral("invite-link-info-dialog"), Kind::ask, QStringLiteral("invite-link-info-cancel"),
         QStringLiteral("not confirmed")},
        {"cancelSeries", [=] { return openDialog(DialogType::cancelSeries, series); },
         QStringLiteral("cancel-series-dialog"), Kind::ask, QStringLiteral("cancel-series-dismiss"),
         QStringLiteral("not confirmed")},
        {"searchPalette", [] { return openDialog(DialogType::searchPalette); },
         QStringLiteral("search-palette-dialog"), Kind::write, {}, {}},
        {"notice sheet", [=] { return openSheet(BottomSheetType::notice, notice); }, QStringLiteral("notice-sheet"),
         Kind::ask, QStringLiteral("notice-sheet-close"), QStringLiteral("confirmed")},
        {"confirmation sheet", [=] { return openSheet(BottomSheetType::confirmation, confirmation); },
         QStringLiteral("confirmation-sheet"), Kind::ask, QStringLiteral("confirmation-sheet-secondary"),
         QStringLiteral("not confirmed")},
        {"copyDay sheet", [=] { return openSheet(BottomSheetType::copyDay, copyDay); }, QStringLiteral("copy-day-sheet"),
         Kind::ask, QStringLiteral("copy-day-2026-03-03"), QStringLiteral("open"),
         [](QWidget *content) {
             // The sets must be equal, so the key has to choose 3 March and leave 4 March alone.
             // If the choices are not found the result is false, and the wait runs out instead of
             // crashing.
             auto *choices = content->findChild<CopyDayChoices *>();
             return choices && choices->chosen() == QSet<QDate>{QDate(2026, 3, 3)};
         }},
        {"sharePatientInvite sheet", [] { return watchDone(showSharePatientInviteSheet(
                                              nullptr, QStringLiteral("Ana"), [](const QString &) {},
                                              QStringLiteral("https://halvora.example/invite/abc"), std::nullopt,
                                              std::nullopt, std::nullopt)); },
         QStringLiteral("share-patient-invite-sheet"), Kind::write, {}, {}},
        {"reject request", [] { return watchValue(core::locator().get<DesktopDialogService>().showDialog(
                                    new RejectRequestDialog(QStringLiteral("Ana"), QString()))); },
         QStringLiteral("reject-request-dialog"), Kind::write, {}, {}},
    };
}

// Whether `control` shows the kit's focus ring.
bool ringShown(QWidget *control)
{
    // Each kind of control keeps its ring in its own way, so each is asked through its own class.
    // A control of another kind reads as having no ring: an asking overlay that opens on one fails
    // until its class is added here.
    if (auto *surface = qobject_cast<TapSurface *>(control))
        return surface->showsFocusRing();
    if (auto *button = qobject_cast<QPushButton *>(control))
        return ButtonLook::showsRing(button);
    return false;
}

// Reads the two kinds of field the writing overlays are checked with. Another widget gives an
// empty string, so the check for the typed words fails on it.
QString textOf(QWidget *field)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        return line->text();
    if (auto *text = qobject_cast<QTextEdit *>(field))
        return text->toPlainText();
    return {};
}

} // namespace

// The table's rows share one signed-in program, so each must leave its overlay closed and the
// program quiet for the next. Qt Test runs the slots in the order declared, which matters here:
// the rejection test ends the shared program, so rows placed after it would find none.
class TestDialogFirstFocus : public QObject
{
    Q_OBJECT

    std::unique_ptr<RunningProgram> _program;

private slots:
    // Runs once before the table. If a check fails here Qt Test runs none of the test functions,
    // so the rows may take the program and its page for granted.
    void initTestCase()
    {
        _program = std::make_unique<RunningProgram>();
        QVERIFY(_program->signIn());
        QVERIFY(_program->open(QString::fromLatin1(Routes::todayView)));
        QVERIFY(_program->waitForQuiet());
    }

    // Does nothing when the rejection test has already ended the program; it counts when the table
    // is run on its own.
    void cleanupTestCase() { _program.reset(); }

    // Each dialog and sheet, after a click on the page or after a key, with
    // Enter and with Space.
    void opensWhereItsKindSays_data()
    {
        // Only the index is stored; the test fetches the row itself from `rows()`.
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("afterClick");
        QTest::addColumn<int>("key");
        const QList<Row> all = rows();
        for (qsizetype i = 0; i < all.size(); ++i) {
            // Click goes with Enter and key with Space, two test rows for an overlay rather than
            // all four pairs: 18 overlays make 36. The key matters to asking overlays only, as a
            // writing one is always typed in.
            QTest::addRow("%s, after a click, Enter", all[i].name) << int(i) << true << int(Qt::Key_Return);
            QTest::addRow("%s, after a key, Space", all[i].name) << int(i) << false << int(Qt::Key_Space);
        }
    }

    void opensWhereItsKindSays()
    {
        QFETCH(int, row);
        QFETCH(bool, afterClick);
        QFETCH(int, key);
        // A copy, not a reference: the list is a temporary and is gone at the end of this
        // statement.
        const Row dialog = rows().at(row);
        PersonWalk walk(_program->window(), 10'000);
        QWidget *window = _program->window();
        // Keys reach a focus widget only in an active window, and the row before may have left
        // this one without activation.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // How the person came to the page: the ring must not depend on it.
        if (afterClick)
            QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() - 4, window->height() - 4));
        else
            QTest::keyClick(window, Qt::Key_F24);

        // This only starts the opening. The overlay is waited for below, and `answer` stays empty
        // until it closes.
        const Result answer = dialog.open();
        QVERIFY2(walk.waitFor(dialog.content), qPrintable(walk.why()));
        QWidget *content = walk.find(dialog.content);
        QVERIFY(content);
        // The focus may arrive after the content shows, and for a moment there may be no focus
        // widget, hence the wait and the null check.
        QVERIFY2(walk.waitFor([&] { return walk.focusWidget() && content->isAncestorOf(walk.focusWidget()); },
                              QStringLiteral("the focus in the overlay")),
                 qPrintable(walk.why() + QStringLiteral(": ") + walk.focusName()));
        // Kept from here on, so the checks after the typing look at the field the overlay opened
        // on and not at wherever the focus has gone since.
        QWidget *focused = walk.focusWidget();
        if (dialog.kind == Kind::write) {
            QVERIFY2(core::FocusKeeper::takesText(focused), qPrintable(walk.focusName()));
            // Space types in the field and presses nothing.
            QVERIFY(walk.type(QStringLiteral("Hola mundo")));
            // Three signs that the space in the text was typed and not taken as a press: the focus
            // has not moved, the field holds both words, and no answer came. `contains` leaves
            // room for text the field already had.
            QCOMPARE(walk.focusWidget(), focused);
            QVERIFY2(textOf(focused).contains(QStringLiteral("Hola mundo")), qPrintable(textOf(focused)));
            QVERIFY(!answer());
            QVERIFY(walk.key(Qt::Key_Escape));
        } else {
            // Checked before the key is sent, so the answer below is known to come from this
            // control.
            QCOMPARE(walk.focusName(), dialog.opensOn);
            QVERIFY2(walk.waitFor([&] { return ringShown(focused); }, QStringLiteral("the focus ring")),
                     qPrintable(walk.why()));
            QVERIFY(walk.key(Qt::Key(key)));
            // The copy-day sheet takes this way: Space on 3 March chooses that day, the sheet
            // stays without an answer, and Escape then closes it.
            if (dialog.answer == u"open") {
                QVERIFY2(walk.waitFor([&] { return dialog.acted(content); }, QStringLiteral("the control's act")),
                         qPrintable(walk.why()));
                QVERIFY(!answer());
                QVERIFY(walk.key(Qt::Key_Escape));
            } else {
                QVERIFY2(walk.waitFor([&] { return answer().has_value(); }, QStringLiteral("the answer")),
                         qPrintable(walk.why()));
                // For the plain question, Enter on "dialog-secondary" completes with `confirmed`
                // false and reads "not confirmed". Had the focus been on the main button, the same
                // key would have signed the person out.
                QCOMPARE(*answer(), dialog.answer);
            }
        }
        // Every path ends here. After Escape it matters only that some answer came, be it
        // "dismissed" or "closed"; for an asking row the answer is already in and this passes at
        // once.
        QVERIFY2(walk.waitFor([&] { return answer().has_value(); }, QStringLiteral("the overlay closed")),
                 qPrintable(walk.why()));
        // An answer is no proof that the content has left the window. The plain question, the
        // plain notice and the discard question share the name "dialog-basic-content", so one
        // still showing could be taken for the next row's overlay.
        QVERIFY2(walk.waitGone(dialog.content), qPrintable(walk.why()));
        QVERIFY(_program->waitForQuiet());
    }

    // "Rechazar solicitud" by keys alone, on its page at both widths: Space
    // on "Rechazar" opens it with the caret in "Motivo", the reason typed
    // there (Space included) is the one the request is rejected with.
    void rejectingARequestByKeysAlone_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("desktop") << true;
        QTest::newRow("compact") << false;
    }

    void rejectingARequestByKeysAlone()
    {
        QFETCH(bool, desktop);
        // One program at a time: the table's is done with.
        _program.reset();
        // The width alone picks the layout, and the layout picks the names: at 1280 the dialog is
        // "reject-request-dialog", at 420 "reject-request-compact-dialog".
        RunningProgram program(desktop ? QSize(1280, 800) : QSize(420, 800));
        QVERIFY(program.signIn());
        QVERIFY(program.open(QString::fromLatin1(Routes::bookingRequestView)));
        QVERIFY(program.waitForQuiet());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(walk.waitFor(QStringLiteral("booking-reject")), qPrintable(walk.why()));
        // The limit of 150 presses ends the loop on a page where Tab never gets to the button; the
        // comparison after it then names the control where the focus stopped.
        for (int i = 0; i < 150 && walk.focusName() != u"booking-reject"; ++i)
            QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(walk.focusName(), QStringLiteral("booking-reject"));
        QVERIFY(walk.key(Qt::Key_Space));
        const QString prefix = desktop ? QStringLiteral("reject-request-") : QStringLiteral("reject-request-compact-");
        QVERIFY2(walk.waitFor(prefix + QStringLiteral("dialog")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return core::FocusKeeper::takesText(walk.focusWidget()); },
                              QStringLiteral("the caret in the reason")),
                 qPrintable(walk.focusName()));
        // The focus may be on the named field itself or on a widget within it, and either is
        // right.
        QVERIFY(walk.focusInside(prefix + QStringLiteral("reason")) || walk.focusName() == prefix + QStringLiteral("reason"));
        const QString reason = QStringLiteral("Esa semana no atiendo");
        QVERIFY(walk.type(reason));
        // The reason has three spaces in it. Had one of them pressed a button, the dialog would no
        // longer be found here.
        QVERIFY2(walk.find(prefix + QStringLiteral("dialog")), "Space typed, pressed nothing");
        // Tab to the answers: "Cancelar", then "Rechazar".
        QVERIFY(walk.key(Qt::Key_Tab));
        // Tab must leave the field instead of being typed into it, and the safe answer comes
        // first, so a single Tab followed by Enter does not reject.
        QCOMPARE(walk.focusName(), prefix + QStringLiteral("cancel"));
        QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(walk.focusName(), prefix + QStringLiteral("confirm"));
        QVERIFY(walk.key(Qt::Key_Return));
        // Called again and again while waiting, so it looks through the server's requests afresh
        // each time. It returns a copy of the first match, which does not depend on the server's
        // list staying as it is.
        const auto rejected = [&]() -> std::optional<DevRequest> {
            for (const DevRequest &request : program.server().requests())
                if (request.method == "POST" && request.path.endsWith("/reject"))
                    return request;
            return std::nullopt;
        };
        QVERIFY2(walk.waitFor([&] { return rejected().has_value(); }, QStringLiteral("the rejection")),
                 qPrintable(walk.why()));
        const std::optional<DevRequest> request = rejected();
        // The next line dereferences the body and indexes it by this key, so both have to be there
        // first.
        QVERIFY(request->json && request->json->contains("reason"));
        QCOMPARE(QString::fromStdString((*request->json)["reason"].get<std::string>()), reason);
    }

    // The two dialogs that opened in the wrong place, as they open now: the
    // reason's caret, and "Volver" with its ring, at a phone's width and a
    // desktop's, in both themes (pictures: dialog-first-focus-<dialog>-…).
    void theMendedDialogsAsTheyOpen_data()
    {
        QTest::addColumn<bool>("reject");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // Two dialogs, two widths and two themes make eight rows, each with a picture of its own.
        for (const bool reject : {true, false})
            for (const QSize &size : {QSize(420, 800), QSize(1280, 800)})
                for (const bool dark : {false, true})
                    QTest::addRow("%s, %s, %s", reject ? "reject request" : "cancel series",
                                  qPrintable(testing_support::sizeName(size)), dark ? "dark" : "light")
                        << reject << size << dark;
    }

    // Unlike the tests above, this one runs without the whole program: a bare window with an
    // overlay host and the two dialog services on it, which is enough to show both dialogs.
    void theMendedDialogsAsTheyOpen()
    {
        QFETCH(bool, reject);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Set before the window is built and, being declared first, undone after the window is
        // gone.
        testing_support::ScreenTheme theme(dark);
        // Installed ahead of the click below, so that the click is among the input it sees.
        core::InputModality::install();
        testing_support::OverlayWindow window(size);
        // Both services show on the same host: the series dialog goes through this one by its
        // registered type, the rejection through the desktop one as a ready-made widget.
        core::DialogService dialogs(window.host);
        DesktopDialogService desktopDialogs;
        desktopDialogs.attach(window.host, &window.navigation);
        QVERIFY(QTest::qWaitForWindowExposed(window.window.get()));
        window.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.window.get()));
        // Opened by a click, as a person usually does.
        QTest::mouseClick(window.window.get(), Qt::LeftButton, {}, QPoint(size.width() - 4, size.height() - 4));
        // The two branches start tasks of different result types. A pointer to void can hold
        // either, and keeps the started task's state until the test ends; its answer is never
        // read.
        std::shared_ptr<void> keep;
        QString content;
        if (reject) {
            keep = testing_support::start(desktopDialogs.showDialog(new RejectRequestDialog(QStringLiteral("Ana"), QString())));
            content = QStringLiteral("reject-request-dialog");
        } else {
            // Only the type shown here is registered. The completer is moved into the dialog,
            // which is then the one to give the answer.
            dialogs.registerCustomDialogBuilders(
                {{int(DialogType::cancelSeries),
                  [](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
                      return new CancelSeriesDialog(request, std::move(completer));
                  }}});
            core::DialogRequest request;
            request.title = QStringLiteral("Cancelar turnos de la serie");
            request.description = QStringLiteral("Se van a cancelar 12 sesiones, del martes 3 de marzo al martes 19 de mayo.");
            request.barrierDismissible = true;
            keep = testing_support::start(dialogs.showCustomDialog(int(DialogType::cancelSeries), request));
            content = QStringLiteral("cancel-series-dialog");
        }
        PersonWalk walk(window.window.get(), 5'000);
        QVERIFY2(walk.waitFor(content), qPrintable(walk.why()));
        QWidget *dialog = walk.find(content);
        // The opening animation ends before the picture.
        QTest::qWait(400);
        if (reject) {
            QVERIFY2(core::FocusKeeper::takesText(walk.focusWidget()), qPrintable(walk.focusName()));
            QVERIFY(walk.focusInside(QStringLiteral("reject-request-reason")));
        } else {
            QCOMPARE(walk.focusName(), QStringLiteral("cancel-series-dismiss"));
            // The window was last touched by a click, so this also shows that the ring does not
            // wait for a key.
            QVERIFY(ringShown(walk.focusWidget()));
            // Tab goes from the safe answer to the smaller cancellation, then the series.
            QVERIFY(walk.key(Qt::Key_Tab));
            QCOMPARE(walk.focusName(), QStringLiteral("cancel-series-confirm-single"));
            QVERIFY(walk.key(Qt::Key_Tab));
            QCOMPARE(walk.focusName(), QStringLiteral("cancel-series-confirm-series"));
            QVERIFY(walk.key(Qt::Key_Tab));
            // The third Tab comes back to the first control: the focus goes round the dialog's
            // three answers and does not slip out to the window behind.
            QCOMPARE(walk.focusName(), QStringLiteral("cancel-series-dismiss"));
            QVERIFY(ringShown(walk.focusWidget()));
        }
        // Only the dialog is measured, not the window around it.
        QVERIFY_GEOMETRY(dialog);
        QVERIFY(!testing_support::saveScreen(window.window.get(),
                                             testing_support::screenName(reject ? QStringLiteral("dialog-first-focus-reject-request")
                                                                                : QStringLiteral("dialog-first-focus-cancel-series"),
                                                                         size, dark))
                     .isEmpty());
        // Closed while the host and both services still exist, with a turn of the event loop to
        // carry the closing out. The locals are destroyed right after this.
        window.host->closeTop();
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(TestDialogFirstFocus)
#include "test_dialog_first_focus.moc"

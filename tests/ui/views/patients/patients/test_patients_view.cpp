/*
 * Checks the patients page through its widgets: the compact card list, the desktop table, the
 * invitation dialogs and the small name and info dialogs beside them. Tests that need the list
 * build a PatientsBackend, open it at a size with a compact or desktop flag, and call loaded()
 * before touching rows or cards, which come with the server's answers. They then tap, type or set
 * the view model, and wait with spinUntil() for what follows later. Widgets are found by object
 * name, so those names and the Spanish texts are part of what is checked. Copies, shares and
 * opened addresses are read back from the backend's records.
 */
#include "ui/views/patients/patients/patients_view.h"

#include "support/geometry_check.h"
#include "ui/widgets/shell/desktop_shell.h"
#include "support/patients_backend.h"
#include "support/person_walk.h"
#include "ui/views/patients/invite_link_info/invite_link_info_dialog.h"
#include "ui/views/patients/patient_name/patient_name_dialog.h"
#include "ui/views/patients/patients/patients_desktop.h"
#include "ui/views/patients/patients/patients_viewmodel.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/desktop_text_field.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_link.h"
#include "ui/widgets/patients/patient_card.h"
#include "ui/widgets/patients/share_patient_invite_dialog.h"
#include "ui/widgets/patients/share_patient_invite_sheet.h"
#include "utils/therapist_whatsapp.h"
#include "core/url_helpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using testing_support::PatientsBackend;
using testing_support::spinUntil;

namespace {

// Joaquín Méndez: no account, a first consultation later today.
const QString kJoaquin = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1014");
// Ana Sosa: no account, a session this afternoon.
const QString kAna = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1002");
// Paula Techera: no account, next Tuesday.
const QString kPaula = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1012");

// Finds the first visible descendant of root with this object name and type, or nullptr. A hidden
// match is passed over, so a negated call means "not on screen" rather than "does not exist". The
// root itself is not searched.
template<class T>
T *shown(QWidget *root, const QString &name)
{
    // A widget given to deleteLater() stays in the tree until its deletion event is delivered.
    // Delivering those first keeps a closed dialog from being found, but it also means a pointer
    // to such a widget must not be used after this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (T *widget : root->findChildren<T *>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

// Lets the layouts catch up with what the last answers changed.
void settle()
{
    // One layout pass can post new layout requests for parents or children, so a single round may
    // leave nested layouts half done. The count is fixed, which also ends the loop if events keep
    // being posted.
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Waits for the first load to end, then settles the layouts, and hands back the result of the
// wait. A load that failed counts as ended too: emptyAndFailedLists relies on that with its 500.
// Pass desktop only for a desktop page, because the compact list never asks for the agenda and
// would not meet that condition.
bool loaded(PatientsBackend &b, bool desktop)
{
    // The view and its model may not exist yet, so both are fetched anew on each try. Not being
    // busy is also true before anything has started; loadSeq() above zero rules that moment out.
    const bool done = spinUntil([&] {
        PatientsViewModel *vm = b.view ? b.view->viewModel() : nullptr;
        return vm && vm->loadSeq() > 0 && !vm->isBusy() && (!desktop || vm->agendaCargada());
    });
    settle();
    return done;
}

// Finds a table row by the patient's id as object name or by the accessible name, whichever
// matches first in row order. It gives nullptr when nobody matches, so callers check the result
// before looking inside the row.
QWidget *rowOf(PatientsDesktop *desktop, const QString &id, const QString &name)
{
    for (QWidget *row : desktop->rows())
        if (row->objectName() == id || row->accessibleName() == name)
            return row;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots, and a slot ending in _data fills the table for the slot of the
// same name. A backend is a local of its test, so faults, copied texts and resized windows do not
// carry over into the next one.
class TestPatientsView : public QObject
{
    Q_OBJECT

private slots:
    void everySize_data() { testing_support::addScreenRows(); }
    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Declared before the backend, so the page is built after the theme object exists and
        // destroyed before it goes.
        testing_support::ScreenTheme theme(dark);
        PatientsBackend b;
        // The expected breakpoint: 840 wide is desktop, 839 is compact. The same flag goes to
        // open(), and the check on showsDesktop() below fails if the layout host switches at
        // another width for one of the listed sizes.
        const bool desktop = size.width() >= 840;
        b.open(size, desktop);
        QVERIFY(loaded(b, desktop));
        QCOMPARE(b.view->host()->showsDesktop(), desktop);
        QCoreApplication::processEvents();
        settle();
        QVERIFY_GEOMETRY(b.root.get());
        QVERIFY(!testing_support::saveScreen(b.root.get(), testing_support::screenName(QStringLiteral("patients"), size, dark))
                     .isEmpty());
    }

    // Checks the cards of the loaded page, then narrows the list by a search and expects the same
    // card object to remain rather than a new one.
    void compactCardsShowTheLoadedPage()
    {
        PatientsBackend b;
        b.open(QSize(420, 900), false);
        QVERIFY(loaded(b, false));
        const QList<PatientCard *> cards = b.view->cards();
        QCOMPARE(cards.size(), 27);
        QCOMPARE(cards.first()->objectName(), QStringLiteral("patient-row"));
        QCOMPARE(cards.first()->cardParams().name, QStringLiteral("Agustina Ferreira"));
        // Further down the list a card answers to the patient's id, while the first card is named
        // "patient-row". The pointer is kept because that name changes below.
        PatientCard *ana = b.view->findChild<PatientCard *>(kAna);
        QVERIFY(ana);
        // isVisibleTo() asks only whether something between the tag and its card is hidden, so the
        // answer does not depend on whether the page itself is on screen.
        QVERIFY(ana->findChild<QWidget *>(QStringLiteral("patient-sin-cuenta-tag"))->isVisibleTo(ana));
        QVERIFY(ana->findChild<QWidget *>(QStringLiteral("patient-enviar-link"))->isVisibleTo(ana));
        QVERIFY(ana->cardParams().lastSession.startsWith(QStringLiteral("Última sesión · ")));
        // The compact list never reads the agenda.
        QVERIFY(b.server.requestsTo("/api/app/staff/agenda").isEmpty());

        // A search answer updates the cards in place.
        auto *search = b.view->findChild<QWidget *>(QStringLiteral("patients-search"))->findChild<QLineEdit *>();
        QTest::keyClicks(search, QStringLiteral("sosa"));
        // The backend's clock does not wait for real time; it is moved on by 300 after the last
        // key, and only then is the answer awaited.
        b.time.advance(300);
        QVERIFY(spinUntil([&] { return b.view->cards().size() == 1; }));
        QCOMPARE(b.view->cards().first(), ana);
        // Now first in the list, Ana's card has given up her id for the shared name, so a lookup
        // by kAna would no longer match it. Same pointer and new name together show the card was
        // updated, not rebuilt.
        QCOMPARE(ana->objectName(), QStringLiteral("patient-row"));
    }

    void emptyAndFailedLists_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("compact") << false;
        QTest::newRow("desktop") << true;
    }

    // Takes one page through two states in both themes: a load that fails, then a load that
    // succeeds with nobody in it. The failure must show its own message and a retry, and the empty
    // list must not be mistaken for it.
    void emptyAndFailedLists()
    {
        QFETCH(bool, desktop);
        const QSize size = desktop ? QSize(1280, 800) : QSize(420, 800);
        for (const bool dark : {false, true}) {
            testing_support::ScreenTheme theme(dark);
            PatientsBackend b;
            // Set before open(), because the load that loaded() waits for must already meet the
            // failure.
            b.server.faults().status("/api/app/pacientes", 500);
            b.open(size, desktop);
            QVERIFY(loaded(b, desktop));
            QCOMPARE(shown<TextLine>(b.root.get(), QStringLiteral("patients-load-error-message"))->text(),
                     QStringLiteral("No se pudo cargar la lista de pacientes."));
            QVERIFY(shown<QWidget>(b.root.get(), QStringLiteral("patients-load-error-retry")));
            // The error and the "no patients" message exclude each other: a failed load says
            // nothing about how many patients there are. The search field stays on screen all the
            // same.
            QVERIFY(!shown<QWidget>(b.root.get(), QStringLiteral("patients-message")));
            QVERIFY(shown<QWidget>(b.root.get(), QStringLiteral("patients-search")));
            const QString layout = desktop ? QStringLiteral("desktop") : QStringLiteral("compact");
            const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            settle();
        QVERIFY_GEOMETRY(b.root.get());
            testing_support::saveScreen(b.root.get(), QStringLiteral("patients-failed-") + layout + QLatin1Char('-') + scheme);

            // The 500 is not withdrawn; this single queued answer is served ahead of it, so the
            // next load succeeds with zero patients. A further load in this test would have to
            // queue its own answer.
            b.server.faults().answerNext("/api/app/pacientes",
                                         DevReply::json(nlohmann::ordered_json{{"totalCount", 0},
                                                                               {"items", nlohmann::ordered_json::array()}}));
            // Loads through the view model instead of the retry button and returns once the load
            // has finished. Processing events afterwards lets the widgets follow.
            testing_support::runSync(b.view->viewModel()->load());
            QCoreApplication::processEvents();
            QCOMPARE(shown<TextLine>(b.root.get(), QStringLiteral("patients-message"))->text(),
                     QStringLiteral("Todavía no hay pacientes."));
            if (desktop) {
                QVERIFY(!shown<QWidget>(b.root.get(), QStringLiteral("patients-sin-cuenta-note")));
                QCOMPARE(shown<TextLine>(b.root.get(), QStringLiteral("desktop-page-eyebrow"))->displayText(),
                         QStringLiteral("0 PACIENTES"));
            }
            settle();
        QVERIFY_GEOMETRY(b.root.get());
            testing_support::saveScreen(b.root.get(), QStringLiteral("patients-empty-") + layout + QLatin1Char('-') + scheme);
        }
    }

    // Checks the filter pills, what one row offers, and how a filter and a search combine on the
    // same desktop page.
    void desktopFiltersAndMessages()
    {
        PatientsBackend b;
        b.open(QSize(1280, 800), true);
        QVERIFY(loaded(b, true));
        auto *desktop = b.view->findChild<PatientsDesktop *>();
        PatientsViewModel *vm = b.view->viewModel();
        QCOMPARE(shown<QWidget>(b.root.get(), QStringLiteral("patients-filter-todos"))->accessibleName(),
                 QStringLiteral("Todos · 27"));
        QVERIFY(shown<QWidget>(b.root.get(), QStringLiteral("patients-filter-esta-semana")));
        QVERIFY(shown<QWidget>(b.root.get(), QStringLiteral("patients-sin-cuenta-note")));
        QCOMPARE(desktop->rows().size(), 27);

        // Joaquín: no account and a session today: "Iniciar", not "Enviar link".
        QWidget *joaquin = rowOf(desktop, kJoaquin, QStringLiteral("Joaquín Méndez"));
        QVERIFY(joaquin);
        QVERIFY(joaquin->findChild<QWidget *>(QStringLiteral("patient-iniciar")));
        QVERIFY(!joaquin->findChild<QWidget *>(QStringLiteral("patient-link")));
        QVERIFY(!joaquin->findChild<QWidget *>(QStringLiteral("patient-enviar-link")));
        QVERIFY(joaquin->findChild<QWidget *>(QStringLiteral("patient-sin-cuenta-tag"))->isVisibleTo(joaquin));
        QCOMPARE(joaquin->findChild<QWidget *>(QStringLiteral("patient-row-tag"))->accessibleName(), QStringLiteral("Hoy"));
        QVERIFY(joaquin->findChild<TextLine *>(QStringLiteral("patient-row-next"))->text().startsWith(
            QStringLiteral("Primera consulta · hoy · ")));

        // Sin cuenta: every row without an account, the count on its pill.
        vm->setFiltro(PatientsFilter::sinCuenta);
        QCoreApplication::processEvents();
        // The cast gives both sides the same type, which QCOMPARE needs: a list's size is wider
        // than int in Qt 6.
        QCOMPARE(int(desktop->rows().size()), vm->countFor(PatientsFilter::sinCuenta));
        QVERIFY(shown<QWidget>(b.root.get(), QStringLiteral("patients-filter-sin-cuenta"))->accessibleName().endsWith(
            QStringLiteral(" · ") + QString::number(desktop->rows().size())));

        // A search that leaves nobody in the filter.
        auto *search = shown<QWidget>(b.root.get(), QStringLiteral("patients-search"))->findChild<QLineEdit *>();
        QTest::keyClicks(search, QStringLiteral("Pereira"));
        b.time.advance(300);
        // The search finds one patient, but the sinCuenta filter is still set and leaves that
        // patient out. pacientes() therefore holds 1 while the table shows the "no match" message;
        // the list in the view model is not narrowed by the filter.
        QVERIFY(spinUntil([&] { return !vm->isBusy() && vm->pacientes().size() == 1; }));
        QCoreApplication::processEvents();
        QCOMPARE(shown<TextLine>(b.root.get(), QStringLiteral("patients-message"))->text(),
                 QStringLiteral("Ningún paciente coincide con la búsqueda."));
        search->clear();
        b.time.advance(300);
        // Clearing the field brings back all 27, although the filter has not been reset, since
        // pacientes() counts what was loaded and not what is displayed.
        QVERIFY(spinUntil([&] { return !vm->isBusy() && vm->pacientes().size() == 27; }));
    }

    // Tab reaches every row in the order shown, each row before its button;
    // Enter on a row without a button opens that patient.
    void aPatientOpensFromTheTableByKeyboard()
    {
        PatientsBackend b;
        b.open(QSize(1280, 800), true);
        QVERIFY(loaded(b, true));
        testing_support::PersonWalk walk(b.root.get());
        auto *desktop = b.view->findChild<PatientsDesktop *>();
        const QList<QWidget *> rows = desktop->rows();
        QVERIFY(rows.size() > 3);
        // Puts the focus in the search field, so Tab starts from a known place ahead of the table.
        QVERIFY2(walk.click(QStringLiteral("patients-search")), qPrintable(walk.why()));
        QList<QWidget *> visited;
        QWidget *plain = nullptr;
        // The limit ends the walk if the focus circles without meeting a suitable row. With 27
        // rows and one button each there are 54 stops in the table, which leaves 26 for the
        // controls around it.
        for (int i = 0; i < 80 && !plain; ++i) {
            QVERIFY(walk.key(Qt::Key_Tab));
            QWidget *focus = walk.focusWidget();
            if (rows.contains(focus)) {
                visited.append(focus);
                const bool withButton = focus->findChild<QWidget *>(QStringLiteral("patient-iniciar"))
                                        || focus->findChild<QWidget *>(QStringLiteral("patient-link"))
                                        || focus->findChild<QWidget *>(QStringLiteral("patient-enviar-link"));
                // Waits for at least the third visited row, even if an earlier one has no button,
                // so that the order check below compares several rows instead of one.
                if (!withButton && visited.size() > 2)
                    plain = focus;
            }
        }
        QVERIFY2(plain, "Tab never reached a row without a button");
        // The visited rows must be exactly the beginning of the table: after three, rows 0, 1 and
        // 2. A skipped row, a swapped pair or a row focused twice all fail here.
        QCOMPARE(visited, rows.mid(0, visited.size()));
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY(spinUntil([&] { return b.navigation.currentRoute() == QStringLiteral("/patient-detail-view"); }));
    }

    // At 1280 a name beside its "Hoy" or "Nuevo" tag is shown whole, in the
    // page beside the sidebar too: the narrow columns keep to what they hold.
    void namesBesideATagAreNotCut_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1280") << 1280;
        QTest::newRow("1280 beside the sidebar") << 1280 - DesktopShell::kSidebarWidth;
    }
    void namesBesideATagAreNotCut()
    {
        QFETCH(int, width);
        PatientsBackend b;
        b.open(QSize(width, 800), true);
        QVERIFY(loaded(b, true));
        auto *desktop = b.view->findChild<PatientsDesktop *>();
        QWidget *joaquin = rowOf(desktop, kJoaquin, QStringLiteral("Joaquín Méndez"));
        QVERIFY(joaquin);
        QVERIFY(joaquin->findChild<QWidget *>(QStringLiteral("patient-row-tag"))->isVisibleTo(joaquin));
        // Counts the rows really measured, because the loop passes over those without a visible
        // tag and would otherwise succeed having checked nothing.
        int tagged = 0;
        for (QWidget *row : desktop->rows()) {
            // The tag widget has to exist in every row, hidden when it has nothing to say; the
            // call goes straight through the pointer.
            if (!row->findChild<QWidget *>(QStringLiteral("patient-row-tag"))->isVisibleTo(row))
                continue;
            ++tagged;
            auto *name = row->findChild<TextLine *>(QStringLiteral("patient-row-name"));
            // A text's advance can be a fraction while a widget's width is whole pixels, so it is
            // rounded up: a name measuring 103.2 needs 104, and 103 would cut it.
            QVERIFY2(name->width() >= std::ceil(TextLine::advance(name->text(), name->style())),
                     qPrintable(QStringLiteral("%1 px for %2").arg(name->width()).arg(name->text())));
        }
        // Joaquín's row was checked above to have a tag, so this asks for at least one more
        // besides his.
        QVERIFY(tagged > 1);
        if (width < 1280)
            QVERIFY(!testing_support::saveScreen(b.root.get(), QStringLiteral("patients-beside-sidebar-1280-light")).isEmpty());
    }

    void theTableDropsColumnsWhenNarrow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sessions");
        QTest::addColumn<bool>("notes");
        QTest::newRow("700") << 700 << false << false;
        QTest::newRow("800") << 800 << false << true;
        QTest::newRow("900") << 900 << true << true;
    }

    // Checks which columns the table keeps at a given width, both in the computed set and in the
    // widgets of a row.
    void theTableDropsColumnsWhenNarrow()
    {
        QFETCH(int, width);
        QFETCH(bool, sessions);
        QFETCH(bool, notes);
        PatientsBackend b;
        b.open(QSize(1440, 900), true);
        QVERIFY(loaded(b, true));
        auto *desktop = b.view->findChild<PatientsDesktop *>();
        // Only the table is resized, inside a page opened at 1440, so the page keeps its desktop
        // layout while the table gets narrow. The columns are read right after, so they must
        // follow the resize at once.
        desktop->table()->resize(width, desktop->table()->height());
        QCOMPARE(desktop->columns().sessions, sessions);
        QCOMPARE(desktop->columns().notes, notes);
        QWidget *row = desktop->rows().first();
        QCOMPARE(row->findChild<QWidget *>(QStringLiteral("patient-row-sessions"))->isVisibleTo(row), sessions);
        QCOMPARE(row->findChild<QWidget *>(QStringLiteral("patient-row-notes"))->isVisibleTo(row), notes);
        // Values just under the limits. With the "900" row above, 899 without sessions fixes that
        // limit at exactly 900; notes are absent at 759 and present at 800.
        QCOMPARE(PatientsDesktop::Columns::forWidth(759).notes, false);
        QCOMPARE(PatientsDesktop::Columns::forWidth(899).sessions, false);
    }

    // The next session's day and time are read whole at every desktop width
    // where the column shows.
    void theNextSessionIsNeverCut()
    {
        PatientsBackend b;
        b.open(QSize(1440, 900), true);
        QVERIFY(loaded(b, true));
        auto *desktop = b.view->findChild<PatientsDesktop *>();
        for (const int width : {1440, 1280, 1000}) {
            // The same page is resized from width to width, so this also covers columns adapting
            // after the rows were built; settle() must run before elision is read.
            b.root->resize(width, 900);
            settle();
            int firstVisits = 0;
            for (QWidget *row : desktop->rows()) {
                auto *next = row->findChild<TextLine *>(QStringLiteral("patient-row-next"));
                QVERIFY(next);
                if (next->text().startsWith(QStringLiteral("Primera consulta")))
                    ++firstVisits;
                QVERIFY2(!next->isElided(), qPrintable(QStringLiteral("%1 px: %2").arg(width).arg(next->text())));
            }
            // "Primera consulta" puts extra words before the day and time. Without such a row at
            // this width, the check would not have covered that longer form.
            QVERIFY(firstVisits > 0);
        }
    }

    // Follows the whole compact path in both themes: the card's button, the info dialog, its
    // confirmation, the sheet, and the copy that closes it.
    void compactInvitationGoesThroughTheInfoDialogToTheSheet()
    {
        for (const bool dark : {false, true}) {
            testing_support::ScreenTheme theme(dark);
            const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            PatientsBackend b;
            b.open(QSize(420, 860), false);
            QVERIFY(loaded(b, false));
            PatientCard *ana = b.view->findChild<PatientCard *>(kAna);
            static_cast<AppButton *>(ana->findChild<QWidget *>(QStringLiteral("patient-enviar-link")))->tap();
            QVERIFY(spinUntil([&] { return shown<QWidget>(b.root.get(), QStringLiteral("invite-link-info-dialog")); }));
            settle();
        QVERIFY_GEOMETRY(b.root.get());
            testing_support::saveScreen(b.root.get(), QStringLiteral("patients-invite-info-") + scheme);
            shown<AppButton>(b.root.get(), QStringLiteral("invite-link-info-confirm"))->tap();
            QVERIFY(spinUntil([&] { return shown<SharePatientInviteSheet>(b.root.get(), QStringLiteral("share-patient-invite-sheet")); }));
            auto *sheet = shown<SharePatientInviteSheet>(b.root.get(), QStringLiteral("share-patient-invite-sheet"));
            const QString link = shown<TextLine>(sheet, QStringLiteral("share-patient-invite-url"))->text();
            QVERIFY(link.endsWith(QStringLiteral("/p/") + QString::fromLatin1(devdemo::professionalSlug) + QLatin1Char('/') + kAna));
            // The message greets with "Ana", not "Ana Sosa", and must be built from the very link
            // the sheet displays.
            QCOMPARE(sheet->messageText(), patientInviteShareText(QStringLiteral("Ana"), link));
            settle();
        QVERIFY_GEOMETRY(b.root.get());
            testing_support::saveScreen(b.root.get(), QStringLiteral("patients-invite-sheet-") + scheme);
            shown<AppButton>(sheet, QStringLiteral("share-patient-invite-copy"))->tap();
            // The whole lists are compared, so a second copy or a second snackbar from the one tap
            // would fail too.
            QCOMPARE(b.clipboard->copied, QStringList{link});
            QCOMPARE(b.snackbars, QStringList{QStringLiteral("Link copiado")});
            QVERIFY(spinUntil([&] { return !shown<QWidget>(b.root.get(), QStringLiteral("share-patient-invite-sheet")); }));
        }
    }

    void theSheetsShareCopiesTheMessageWhereThereIsNoShareSheet()
    {
        PatientsBackend b;
        b.open(QSize(420, 860), false);
        QVERIFY(loaded(b, false));
        QStringList feedback;
        // Starts the sheet without waiting for it to end, since the test has to act while it is
        // open; done->done turns true when it finishes. The callback holds feedback by reference,
        // so the list is declared first.
        auto done = testing_support::start(showSharePatientInviteSheet(
            b.navigation.currentPage(), QStringLiteral("Ana"), [&feedback](const QString &t) { feedback << t; },
            QStringLiteral("https://app.example/p/lucia/1")));
        QVERIFY(spinUntil([&] { return shown<SharePatientInviteSheet>(b.root.get(), QStringLiteral("share-patient-invite-sheet")); }));
        auto *sheet = shown<SharePatientInviteSheet>(b.root.get(), QStringLiteral("share-patient-invite-sheet"));
        // A message of blanks only is not sent as it stands: the checks below expect the standard
        // text for Ana and this link in its place.
        sheet->messageField()->setText(QStringLiteral("   "));
        shown<AppButton>(sheet, QStringLiteral("share-patient-invite-share"))->tap();
        QVERIFY(spinUntil([&] { return done->done; }));
        const QString standard = patientInviteShareText(QStringLiteral("Ana"), QStringLiteral("https://app.example/p/lucia/1"));
        // The text is offered to the share service once and then also lands on the clipboard, and
        // the feedback tells of the copy.
        QCOMPARE(b.share->shared.size(), 1);
        QCOMPARE(b.share->shared.first().first, standard);
        QCOMPARE(b.clipboard->copied, QStringList{standard});
        QCOMPARE(feedback, QStringList{QStringLiteral("Mensaje copiado")});
    }

    void desktopInvitationOpensTheDialogDirectly()
    {
        for (const bool dark : {false, true}) {
            testing_support::ScreenTheme theme(dark);
            PatientsBackend b;
            b.open(QSize(1280, 860), true);
            QVERIFY(loaded(b, true));
            auto *desktop = b.view->findChild<PatientsDesktop *>();
            QWidget *paula = rowOf(desktop, kPaula, QStringLiteral("Paula Techera"));
            QVERIFY(paula);
            // The link button goes by one of two names, and either will do here. The test is about
            // what the tap opens, not which form the row has.
            auto *button = paula->findChild<TapSurface *>(QStringLiteral("patient-link"));
            if (!button)
                button = paula->findChild<TapSurface *>(QStringLiteral("patient-enviar-link"));
            QVERIFY(button);
            // Ana has a session this afternoon: "Iniciar" takes the place of the link.
            QWidget *ana = rowOf(desktop, kAna, QStringLiteral("Ana Sosa"));
            QVERIFY(ana->findChild<QWidget *>(QStringLiteral("patient-iniciar")));
            button->tap();
            // A null name matches on type alone, so this waits for a visible
            // SharePatientInviteDialog whatever its object name is.
            QVERIFY(spinUntil([&] { return shown<SharePatientInviteDialog>(b.root.get(), QString()); }));
            QVERIFY(!shown<QWidget>(b.root.get(), QStringLiteral("invite-link-info-dialog")));
            auto *dialog = shown<SharePatientInviteDialog>(b.root.get(), QString());
            QCOMPARE(dialog->noteText(), QStringLiteral("WhatsApp se abre con el mensaje listo para +598 91 360 582. El "
                                                        "link es solo para Paula."));
            settle();
        QVERIFY_GEOMETRY(b.root.get());
            testing_support::saveScreen(b.root.get(),
                                        QStringLiteral("patients-invite-dialog-") + (dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }

    // Exercises the dialog on its own, outside the page; the backend is there to record the
    // clipboard and the opened addresses. The dialog is declared last and so is destroyed before
    // the backend and the feedback list.
    void theDialogsActions()
    {
        PatientsBackend b;
        b.open(QSize(1280, 860), true);
        QStringList feedback;
        SharePatientInviteDialog::Params params;
        params.nombre = QStringLiteral("José María");
        params.link = QStringLiteral("https://app.example/p/lucia/42");
        params.telefono = QStringLiteral(" +54 11 0000 0000 ");
        params.email = QStringLiteral("jm@correo.com");
        params.feedback = [&feedback](const QString &t) { feedback << t; };
        SharePatientInviteDialog dialog(params);
        dialog.resize(600, 700);
        dialog.show();
        const QString standard = patientInviteShareText(params.nombre, params.link);

        dialog.copyLink();
        QVERIFY(dialog.linkCopied());
        QCOMPARE(dialog.findChild<AppButton *>(QStringLiteral("share-patient-invite-copy"))->params().label, QStringLiteral("Copiado"));
        dialog.copyMessage();
        QVERIFY(dialog.messageCopied());
        QCOMPARE(b.clipboard->copied, QStringList({params.link, standard}));
        // Typing clears only the message's flag.
        QTest::keyClicks(dialog.messageField()->editor(), QStringLiteral("!"));
        QVERIFY(!dialog.messageCopied());
        QVERIFY(dialog.linkCopied());

        // From here the launcher reports failure. Both addresses are still recorded, so one run
        // checks the failure messages and the exact addresses.
        b.launcher->answer = false;
        dialog.openWhatsApp();
        dialog.openEmail();
        QCOMPARE(feedback, QStringList({QStringLiteral("Link copiado"), QStringLiteral("Mensaje copiado"),
                                        QStringLiteral("No se pudo abrir WhatsApp."), QStringLiteral("No se pudo abrir el correo.")}));
        QCOMPARE(b.launcher->opened.size(), 2);
        // The number loses its plus and blanks: " +54 11 0000 0000 " becomes 541100000000. The
        // text is form encoded, where a space is "+"; the mail address below uses "%20" instead,
        // because a plus in a mailto link stays a plus.
        QCOMPARE(b.launcher->opened[0].toEncoded(),
                 QByteArray("https://wa.me/541100000000?text=") + utils::TherapistWhatsApp::formEncode(dialog.messageText()));
        // The comparison above uses the program's own encoder on the expected side, so a mistake
        // in it would pass unseen. This literal piece, with its accents and comma, is checked
        // independently.
        QVERIFY(b.launcher->opened[0].toEncoded().contains("Hola+Jos%C3%A9+Mar%C3%ADa%2C+te+di"));
        QCOMPARE(b.launcher->opened[1].toEncoded(),
                 "mailto:jm@correo.com?subject=Tu%20acceso%20a%20Halvora&body="
                     + core::UrlHelpers::encodeComponent(dialog.messageText()));
        QVERIFY(b.launcher->opened[1].toEncoded().contains("Hola%20Jos%C3%A9%20Mar%C3%ADa%2C%20te%20di"));
        QCOMPARE(dialog.noteText(), QStringLiteral("WhatsApp se abre con el mensaje listo para +54 11 0000 0000. El link es "
                                                   "solo para José María."));
    }

    void whatsAppNumbers_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("digits");
        QTest::newRow("argentina") << "+54 11 0000 0000" << "541100000000";
        QTest::newRow("usa") << "+1 (000) 000-0000" << "10000000000";
        // Seven digits are refused even with a plus, while the eleven of the row above are
        // accepted. An empty expectation stands for "no number".
        QTest::newRow("seven digits") << "+1 234 567" << "";
        QTest::newRow("no plus") << "099 214 873" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("blanks around") << "  +598 99 214 873 " << "59899214873";
    }

    void whatsAppNumbers()
    {
        QFETCH(QString, phone);
        QFETCH(QString, digits);
        const std::optional<QString> found = SharePatientInviteDialog::whatsAppDigits(phone);
        QCOMPARE(found.value_or(QString()), digits);
        // Tells a refused number from an accepted but empty one, which value_or() above makes look
        // alike.
        QCOMPARE(found.has_value(), !digits.isEmpty());
        const QUrl uri = SharePatientInviteDialog::whatsAppUri(phone, QStringLiteral("Hola Ana + link"));
        // A refused number still gives an address, only without digits after the slash, and the
        // text is kept. The plus typed in the message becomes "%2B", as a bare one would be read
        // as a space.
        QCOMPARE(uri.toEncoded(), QByteArray("https://wa.me/") + digits.toLatin1() + "?text=Hola+Ana+%2B+link");
        QCOMPARE(SharePatientInviteDialog::emailUri(std::nullopt, QStringLiteral("a b")).toEncoded(),
                 QByteArray("mailto:?subject=Tu%20acceso%20a%20Halvora&body=a%20b"));
    }

    void inviteInfoDescriptions_data()
    {
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<QString>("name");
        QTest::newRow("name with blanks") << QVariant(QStringLiteral("  Ana ")) << "Ana";
        QTest::newRow("blank") << QVariant(QStringLiteral("   ")) << "el paciente";
        // A QVariant holding 42 converts readily to the text "42", so this row requires the dialog
        // to look at the stored type and not merely convert it.
        QTest::newRow("not a text") << QVariant(42) << "el paciente";
        QTest::newRow("nothing") << QVariant() << "el paciente";
    }

    void inviteInfoDescriptions()
    {
        QFETCH(QVariant, data);
        QFETCH(QString, name);
        core::DialogRequest request;
        request.data = data;
        // Starts without a value, so "never answered" stays distinct from an answer of false.
        std::optional<bool> answer;
        InviteLinkInfoDialog dialog(request, [&answer](const core::DialogResponse &r) { answer = r.confirmed; });
        QCOMPARE(dialog.findChild<TextLine *>(QStringLiteral("invite-link-info-title"))->text(),
                 QStringLiteral("Link de invitación"));
        QCOMPARE(dialog.findChild<TextLine *>(QStringLiteral("invite-link-info-description"))->text(),
                 QStringLiteral("Este es un link personal para enviarle a ") + name
                     + QStringLiteral(". Con él puede crear su cuenta en Halvora entrando con Google o Apple, y reservar "
                                      "turnos con vos."));
        dialog.findChild<TextLink *>(QStringLiteral("invite-link-info-cancel"))->tap();
        QCOMPARE(answer, std::optional<bool>(false));
    }

    // Runs the dialog with and without a description; its only button tested here answers with a
    // confirmation.
    void patientNameDialog()
    {
        for (const bool withDescription : {false, true}) {
            core::DialogRequest request;
            request.title = QStringLiteral("Ana Sosa");
            if (withDescription)
                request.description = QStringLiteral("Ya puede reservar turnos con vos.");
            std::optional<bool> answer;
            PatientNameDialog dialog(request, [&answer](const core::DialogResponse &r) { answer = r.confirmed; });
            testing_support::showScreen(&dialog, dialog.sizeHint());
            settle();
        QVERIFY_GEOMETRY(&dialog);
            // findChild() also returns hidden widgets, so without a description the line must not
            // exist at all, rather than be hidden.
            QCOMPARE(bool(dialog.findChild<TextLine *>(QStringLiteral("patient-name-description"))), withDescription);
            testing_support::saveScreen(&dialog, withDescription ? QStringLiteral("patient-name-dialog")
                                                                 : QStringLiteral("patient-name-dialog-title-only"));
            dialog.findChild<TapSurface *>(QStringLiteral("patient-name-got-it"))->tap();
            QCOMPARE(answer, std::optional<bool>(true));
        }
    }
};

// The class with Q_OBJECT lives in this source file, so its generated moc code is included here,
// after the full class definition it refers to.
QTEST_MAIN(TestPatientsView)
#include "test_patients_view.moc"

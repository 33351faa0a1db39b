/*
 * Exercises the therapist application form inside a running app backed by a development server
 * object, checking what the person sees, what the model holds and what is sent. The Apply fixture
 * signs in a new account and puts the form on the navigation stack; tests type into fields found
 * by object name, then read captions, ticks and button labels. Tapping the button sends the data,
 * and the answer either changes the route or brings up an error. The fields have to be filled
 * before the tap, because the button has no action while data are missing.
 */
#include "ui/views/session/professional_apply/professional_apply_view.h"

#include "support/geometry_check.h"
#include "support/app_services.h"
#include "support/run_sync.h"
#include "ui/views/session/professional_apply/professional_apply_view_model.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/segmented_tabs.h"
#include "ui/widgets/common/text_controller.h"
#include "ui/widgets/common/text_line.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using testing_support::AppServices;
using testing_support::spinUntil;
using utils::TherapistCountry;

namespace {

// Fixture with one signed-in account and the form as the current page. The helpers go through
// view, so they need the form to be alive; once a submission has moved to another route, read app
// instead.
struct Apply {
    explicit Apply(TherapistCountry country = TherapistCountry::uy)
    {
        // The factory must be set before clearStackAndShow asks for the page. It outlives the
        // constructor, so it captures the country by value. Other paths get nullptr, yet the tests
        // can still compare the route name, as with /today-view.
        app.pages = [country](const QString &path, const QVariant &) -> QWidget * {
            return path == QStringLiteral("/professional-apply-view")
                       ? new ProfessionalApplyView(new ProfessionalApplyViewModel(country))
                       : nullptr;
        };
        app.show();
        app.signIn(devdemo::newAccountEmail);
        app.navigation->clearStackAndShow(QStringLiteral("/professional-apply-view"));
        view = qobject_cast<ProfessionalApplyView *>(app.navigation->currentPage());
    }

    ProfessionalApplyViewModel *model() const { return view->viewModel(); }
    QLineEdit *field(const char *key) const { return view->findChild<QLineEdit *>(QString::fromLatin1(key)); }
    bool checked(const char *key) const
    {
        // The tick is a separate widget named after its field with "-valid" added. isVisible is
        // true only when the parents are on screen too, which is why the constructor shows the app
        // first.
        return view->findChild<QWidget *>(QString::fromLatin1(key) + QStringLiteral("-valid"))->isVisible();
    }
    // Typed key by key, accents included, as a keyboard would.
    void type(const char *key, const QString &text)
    {
        QLineEdit *target = field(key);
        // Selecting everything and pressing Backspace empties the field by the keyboard path, so a
        // second call replaces the first text instead of adding to it.
        target->selectAll();
        QTest::keyClick(target, Qt::Key_Backspace);
        for (const QChar c : text) {
            // The character travels in the event's text, so letters without a key code of their
            // own, such as "í", still arrive. With one event per character the field judges them
            // one at a time: from "30.123.456" the dots drop out and the eight digits stay.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(target, &press);
        }
        // Lets queued updates of the ticks, the count and the button run before the test reads
        // them.
        QCoreApplication::processEvents();
    }
    AppButton *submit() const { return view->findChild<AppButton *>(QStringLiteral("professional-apply-submit")); }
    QString caption() const { return view->findChild<TextLine *>(QStringLiteral("professional-apply-count"))->text(); }
    // What the server recorded for the application endpoint, refused submissions included, so an
    // empty list means that nothing was sent.
    QList<DevRequest> applications() { return app.backend.server.requestsTo("/api/app/account-setup/apply-as-therapist"); }

    AppServices app;
    // The page lives on the navigation stack, not in this fixture; QPointer turns null by itself
    // when the page is deleted.
    QPointer<ProfessionalApplyView> view;
};

} // namespace

// Qt Test runs the private slots one after another, and a slot ending in _data supplies the rows
// of the slot it is named after. The tests build their own Apply, so no account, form or request
// carries over between them.
class TestProfessionalApplyView : public QObject
{
    Q_OBJECT

private slots:
    // Every size and both themes, the form half filled with a hint under the
    // document: nothing clipped or overlapping; screenshots.
    void everySize_data() { testing_support::addScreenRows(); }
    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Declared before the fixture, so the widgets are built with the theme in force and are
        // gone before it ends.
        testing_support::ScreenTheme theme(dark);
        Apply apply;
        apply.type("professional-apply-full-name", QStringLiteral("Lucía Fernández"));
        apply.type("professional-apply-ci", QStringLiteral("1234"));
        // The form is filled first, so the geometry check measures the layout with the hint
        // already taking up room.
        testing_support::showScreen(&apply.app.window, size);
        QVERIFY_GEOMETRY(&apply.app.window);
        QVERIFY(!testing_support::saveScreen(&apply.app.window, testing_support::screenName(
                                                                    QStringLiteral("professional-apply"), size, dark))
                     .isEmpty());
    }

    // "+598" once: typed with the number, the field's own code steps aside.
    void aPhoneTypedWithItsCodeShowsItOnce()
    {
        Apply apply;
        auto *prefix = apply.view->findChild<TextLine *>(QStringLiteral("professional-apply-phone-prefijo"));
        QVERIFY(prefix);
        QCOMPARE(prefix->text(), QStringLiteral("+598"));
        apply.type("professional-apply-phone", QStringLiteral("099123456"));
        QVERIFY(prefix->isVisible());
        // 59899123456 is 598 followed by the national number 99123456; the code is recognised
        // without a plus sign, and the label would otherwise show it a second time.
        apply.type("professional-apply-phone", QStringLiteral("59899123456"));
        QVERIFY(!prefix->isVisible());
        QVERIFY(apply.checked("professional-apply-phone"));
        // Going back to a number without the code brings the label back: its visibility follows
        // the present text and is not a one-way switch.
        apply.type("professional-apply-phone", QStringLiteral("99123456"));
        QVERIFY(prefix->isVisible());
    }

    // The country is given to the model before the view exists, so this checks the first drawing
    // of the form, without a switch of tabs. Index 1 is the same tab that the switching test below
    // taps to reach Argentina.
    void itsTextsFollowTheCountry()
    {
        Apply apply(TherapistCountry::ar);
        QCOMPARE(apply.view->findChild<TextLine *>(QStringLiteral("professional-apply-shell"))->text(),
                 QStringLiteral("Tus datos profesionales"));
        QCOMPARE(apply.view->findChild<SegmentedTabs *>()->params().selectedIndex, 1);
        // The trailing space belongs to the model's value and is part of the comparison.
        QCOMPARE(apply.model()->phonePrefix(), QStringLiteral("+54 "));
        QCOMPARE(apply.field("professional-apply-caja")->placeholderText(), QStringLiteral("Ej.: MN 12345"));
        QCOMPARE(apply.field("professional-apply-ci")->maxLength(), 8);
        QCOMPARE(apply.caption(), QStringLiteral("Completaste 0 de 4 datos"));
        QCOMPARE(apply.submit()->params().label, QStringLiteral("Guardar y continuar"));
        QVERIFY(!apply.submit()->hasAction());
    }

    void namesNeedTwoWords_data()
    {
        // Words count, not length: "Fernandezgarcia" has 15 letters and is refused, while "Al Bo"
        // passes with five characters. Three spaces hold no word at all.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("one long word") << "Fernandezgarcia" << false;
        QTest::newRow("two short words") << "Al Bo" << true;
        QTest::newRow("too short") << " A B" << true;
        QTest::newRow("spaces only") << "   " << false;
    }

    void namesNeedTwoWords()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        Apply apply;
        apply.type("professional-apply-full-name", name);
        // The model's verdict and the tick are compared separately, so a view that stopped
        // following its model would fail here.
        QCOMPARE(apply.model()->nameValid(), valid);
        QCOMPARE(apply.checked("professional-apply-full-name"), valid);
    }

    void aUruguayanDocumentWithAWrongCheckDigitStillCounts()
    {
        Apply apply;
        apply.type("professional-apply-full-name", QStringLiteral("Lucía Fernández"));
        apply.type("professional-apply-phone", QStringLiteral("099123456"));
        apply.type("professional-apply-caja", QStringLiteral("141787"));
        // Differs from the 45678905 used in other tests only in its last digit, the check digit.
        // The mismatch brings up a hint but blocks nothing: the tick shows, the count reaches 4
        // and the button keeps its action.
        apply.type("professional-apply-ci", QStringLiteral("45678906"));
        auto *hint = apply.view->findChild<TextLine *>(QStringLiteral("professional-apply-ci-hint"));
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->text(), QStringLiteral("Revisá el dígito verificador de la cédula."));
        QVERIFY(apply.checked("professional-apply-ci"));
        QCOMPARE(apply.caption(), QStringLiteral("Completaste 4 de 4 datos"));
        QVERIFY(apply.submit()->hasAction());
        // Letters cannot be typed where digits go.
        QTest::keyClicks(apply.field("professional-apply-phone"), QStringLiteral("ab"));
        QCOMPARE(apply.field("professional-apply-phone")->text(), QStringLiteral("099123456"));
    }

    void switchingCountryKeepsOnlyTheName()
    {
        Apply apply;
        apply.type("professional-apply-full-name", QStringLiteral("Lucía Fernández"));
        apply.type("professional-apply-phone", QStringLiteral("099123456"));
        apply.type("professional-apply-caja", QStringLiteral("141787"));
        apply.type("professional-apply-ci", QStringLiteral("45678905"));
        QCOMPARE(apply.caption(), QStringLiteral("Completaste 4 de 4 datos"));
        // Segment 1 is Argentina. The phone, the professional number and the document depend on
        // the country and are emptied, so the count falls from 4 to 1 and the button loses its
        // action.
        apply.view->findChild<SegmentedTabs *>()->segments().at(1)->tap();
        QCoreApplication::processEvents();
        QCOMPARE(apply.model()->country(), TherapistCountry::ar);
        QCOMPARE(apply.field("professional-apply-full-name")->text(), QStringLiteral("Lucía Fernández"));
        QVERIFY(apply.field("professional-apply-phone")->text().isEmpty());
        QVERIFY(apply.field("professional-apply-caja")->text().isEmpty());
        QVERIFY(apply.field("professional-apply-ci")->text().isEmpty());
        QCOMPARE(apply.caption(), QStringLiteral("Completaste 1 de 4 datos"));
        QVERIFY(!apply.submit()->hasAction());
    }

    void theApplicationSendsNormalisedDataAndRoutesOn()
    {
        Apply apply(TherapistCountry::ar);
        // Spaces at both ends and three in the middle: the body below has the ends trimmed and the
        // inner run kept, whereas the professional number " MN   12345" has its inner run reduced
        // to one space.
        apply.type("professional-apply-full-name", QStringLiteral("  Martina   Gómez "));
        apply.type("professional-apply-phone", QStringLiteral("5491123456789"));
        apply.type("professional-apply-caja", QStringLiteral(" mn   12345"));
        apply.type("professional-apply-ci", QStringLiteral("30.123.456"));
        // Capitals as typed; dots never reach a digits-only field.
        QCOMPARE(apply.field("professional-apply-caja")->text(), QStringLiteral(" MN   12345"));
        QCOMPARE(apply.field("professional-apply-ci")->text(), QStringLiteral("30123456"));
        QCOMPARE(apply.caption(), QStringLiteral("Completaste 4 de 4 datos"));
        apply.submit()->tap();
        // Submitting is asynchronous, so the test spins the event loop until the route changes;
        // the request is certain to be recorded by then.
        QVERIFY(spinUntil([&] { return apply.app.navigation->currentRoute() == QStringLiteral("/today-view"); }));
        const auto sent = apply.applications();
        QCOMPARE(sent.size(), 1);
        // A reference into sent, which therefore has to stay in scope for the checks below.
        const auto &body = *sent.first().json;
        QStringList keys;
        for (auto it = body.begin(); it != body.end(); ++it)
            keys << QString::fromStdString(it.key());
        // The expected list is not alphabetical, so it matches only while the body keeps its keys
        // in the order they were added.
        QCOMPARE(keys, (QStringList{"country", "fullName", "phoneNumber", "numeroCajaProfesional", "documentoIdentidad"}));
        QCOMPARE(body["country"].get<std::string>(), std::string("AR"));
        QCOMPARE(body["fullName"].get<std::string>(), std::string("Martina   Gómez"));
        // From 5491123456789 the leading 549 is gone and ten digits remain. The Uruguayan number
        // in the next test is sent with its +598.
        QCOMPARE(body["phoneNumber"].get<std::string>(), std::string("1123456789"));
        QCOMPARE(body["numeroCajaProfesional"].get<std::string>(), std::string("MN 12345"));
        QCOMPARE(body["documentoIdentidad"].get<std::string>(), std::string("30123456"));
        // The session was renewed and now carries the therapist role.
        QVERIFY(apply.app.auth->_accessTokenHasTherapistRole());
    }

    void aRefusedApplicationKeepsTheData()
    {
        Apply apply;
        // The server holds the answer so the saving state can be looked at.
        apply.app.backend.server.faults().hold("/api/app/account-setup/apply-as-therapist");
        apply.type("professional-apply-full-name", QStringLiteral("Lucía Fernández"));
        apply.type("professional-apply-phone", QStringLiteral("+598 99 123 456"));
        apply.type("professional-apply-caja", QStringLiteral("141787"));
        apply.type("professional-apply-ci", QStringLiteral("45678905"));
        apply.submit()->tap();
        // Once one request is held, the submission is under way and cannot finish by itself, so
        // the busy state can be checked without a race.
        QVERIFY(spinUntil([&] { return apply.app.backend.server.heldCount() == 1; }));
        QVERIFY(apply.model()->isBusy());
        QCoreApplication::processEvents();
        QCOMPARE(apply.submit()->params().label, QStringLiteral("Guardando…"));
        QVERIFY(!apply.submit()->hasAction());
        // The text of the 400 answer is what the error line must show, word for word.
        apply.app.backend.server.answerHeld(
            DevReply::error(400, QStringLiteral("La caja profesional ya está registrada.")));
        QVERIFY(spinUntil([&] { return !apply.model()->isBusy(); }));
        QCoreApplication::processEvents();
        auto *error = apply.view->findChild<TextLine *>(QStringLiteral("professional-apply-error"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("La caja profesional ya está registrada."));
        QCOMPARE(apply.field("professional-apply-caja")->text(), QStringLiteral("141787"));
        // With the action back and the fields untouched, the person can correct one value and send
        // again.
        QVERIFY(apply.submit()->hasAction());
        QCOMPARE(apply.app.navigation->currentRoute(), QStringLiteral("/professional-apply-view"));
        // Typed as "+598 99 123 456"; the spaces are removed and the code is kept once.
        QCOMPARE(apply.applications().first().json->at("phoneNumber").get<std::string>(), std::string("+59899123456"));
    }

    void incompleteDataNeverReachTheServer()
    {
        Apply apply;
        apply.type("professional-apply-full-name", QStringLiteral("Lucía Fernández"));
        apply.type("professional-apply-phone", QStringLiteral("099123456"));
        apply.type("professional-apply-caja", QStringLiteral("141"));
        apply.type("professional-apply-ci", QStringLiteral("45678905"));
        QCOMPARE(apply.caption(), QStringLiteral("Completaste 3 de 4 datos"));
        // Calls the model directly, past the button, to show that the model itself refuses
        // incomplete data. runSync waits for the task to end, so the empty request list is final.
        testing_support::runSync(apply.model()->submit());
        QVERIFY(apply.applications().isEmpty());
    }
};

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestProfessionalApplyView)
#include "test_professional_apply_view.moc"

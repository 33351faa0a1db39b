// The sample referral and transfer pages: the chosen colleague drives the
// texts that name them, the typed message stays, the main actions change
// nothing; and their pictures.

#include "support/geometry_check.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "ui/views/patients/refer_patient/refer_patient_view.h"
#include "ui/views/patients/refer_patient/refer_patient_viewmodel.h"
#include "ui/views/patients/transfer_patient/transfer_patient_view.h"
#include "ui/views/patients/transfer_patient/transfer_patient_viewmodel.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_switch.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/notice_banner.h"
#include "ui/widgets/common/selectable_person_card.h"
#include "ui/widgets/common/text_line.h"

#include <QTest>

using namespace testing_support;

namespace {

// Five rounds rather than one, so that work posted while an earlier event is handled also gets its
// turn. It does not wait for time to pass, so a change that hangs on a timer would not be seen by
// a check that follows it.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QString textOf(QWidget *page, const char *key)
{
    auto *line = page->findChild<TextLine *>(QString::fromLatin1(key));
    return line ? line->text() : QStringLiteral("<none>");
}

} // namespace

class TestReferAndTransferViews : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row, so no route state
    // carries over from one page to the next.
    void init() { core::locator().replace<core::NavigationService>(new core::NavigationService); }
    // Also runs after a failed check. The page is a local of the test and is already destroyed by
    // then, so the locator is emptied with no page left that could ask it for a service.
    void cleanup() { core::locator().reset(); }

    void referralFollowsTheChosenColleagueButKeepsTheMessage()
    {
        ReferPatientView page;
        page.resize(420, 860);
        page.show();
        ReferPatientViewModel *vm = page.viewModel();
        // The checks below rely on the cards being found in the order of vm->colleagues(), so that
        // index 0 means the same person in both lists.
        const auto cards = page.findChildren<SelectablePersonCard *>(QStringLiteral("refer-patient-colleague"));
        QCOMPARE(cards.size(), 2);
        QVERIFY(cards.at(0)->params().selected);
        QVERIFY(cards.at(0)->params().chip.has_value());
        QCOMPARE(cards.at(0)->params().chip->label, QStringLiteral("Sugerida para este caso"));
        QVERIFY(!cards.at(1)->params().chip.has_value());
        const QString first = vm->colleagues().at(0).firstName;
        const QString second = vm->colleagues().at(1).firstName;
        QVERIFY(textOf(&page, "refer-patient-explanation").endsWith(first + QStringLiteral(".")));
        // Read before the tap. It contains the first colleague's full name, so the later
        // comparison shows that choosing another colleague does not write the message anew.
        const QString message = vm->message();
        QVERIFY(message.contains(vm->colleagues().at(0).fullName));

        cards.at(1)->tap();
        settle();
        QCOMPARE(vm->selected(), 1);
        QVERIFY(cards.at(1)->params().selected && !cards.at(0)->params().selected);
        QVERIFY(textOf(&page, "refer-patient-explanation").endsWith(second + QStringLiteral(".")));
        auto *banner = page.findChild<NoticeBanner *>(QStringLiteral("refer-patient-banner"));
        QVERIFY(banner);
        QVERIFY(banner->params().message.contains(second + QStringLiteral(" las recibirá.")));
        QCOMPARE(vm->message(), message);

        // Sending does nothing and the page stays.
        page.findChild<AppButton *>(QStringLiteral("refer-patient-send"))->params().onPressed();
        settle();
        QVERIFY(page.isVisible());
        QCOMPARE(vm->selected(), 1);
    }

    void transferNamesTheChosenTherapist()
    {
        TransferPatientView page;
        page.resize(420, 860);
        page.show();
        TransferPatientViewModel *vm = page.viewModel();
        const auto cards = page.findChildren<SelectablePersonCard *>(QStringLiteral("transfer-patient-colleague"));
        QCOMPARE(cards.size(), 2);
        QVERIFY(cards.at(0)->params().selected);
        // Unlike the referral, a transfer suggests nobody, so neither card carries a chip.
        QVERIFY(!cards.at(0)->params().chip && !cards.at(1)->params().chip);
        auto *share = page.findChild<AppSwitch *>(QStringLiteral("transfer-patient-share"));
        QVERIFY(!share->value());
        // Calls the callback without touching the switch itself. share->value() can then turn true
        // only if the page hands the changed state back to the switch. The tap follows before
        // events run, so both changes must hold together.
        share->params().onChanged(true);
        cards.at(1)->tap();
        settle();
        QVERIFY(vm->shareAllNotes() && share->value());
        // The line tells what happens if sharing is turned off, and it is expected in this wording
        // while the switch is on.
        QCOMPARE(textOf(&page, "transfer-patient-share-line"),
                 QStringLiteral("Si lo desactivas, ") + vm->colleagues().at(1).firstName
                     + QStringLiteral(" solo recibe el informe."));
        auto *send = page.findChild<AppButton *>(QStringLiteral("transfer-patient-send"));
        // The button names the patient, who has to confirm, so its label does not depend on the
        // chosen colleague.
        QCOMPARE(send->params().label,
                 QStringLiteral("Enviar a ") + vm->patientFirstName() + QStringLiteral(" para confirmar"));
        send->params().onPressed();
        page.findChild<AppButton *>(QStringLiteral("transfer-patient-edit-report"))->params().onPressed();
        settle();
        QCOMPARE(vm->selected(), 1);
        QVERIFY(page.isVisible());
    }

    void pictures_data()
    {
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<bool>("dark");
        // Two pages in two themes give four rows: "refer-light", "refer-dark", "transfer-light"
        // and "transfer-dark".
        for (bool transfer : {false, true})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(transfer ? "transfer" : "refer").arg(dark ? "dark" : "light")))
                    << transfer << dark;
    }
    void pictures()
    {
        QFETCH(bool, transfer);
        QFETCH(bool, dark);
        // Declared before the page, so the page is built under this theme and, as locals die in
        // reverse order, is destroyed before the theme is.
        ScreenTheme theme(dark);
        // The casts give both branches one type, because neither view's pointer converts to the
        // other's.
        std::unique_ptr<QWidget> page(transfer ? static_cast<QWidget *>(new TransferPatientView)
                                               : static_cast<QWidget *>(new ReferPatientView));
        const QSize size(420, 860);
        showScreen(page.get(), size);
        QVERIFY_GEOMETRY(page.get());
        QVERIFY(!saveScreen(page.get(), screenName(transfer ? "transfer-patient" : "refer-patient", size, dark)).isEmpty());
    }
};

QTEST_MAIN(TestReferAndTransferViews)
#include "test_refer_and_transfer_views.moc"

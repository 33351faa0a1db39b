// The patient record reached by keyboard alone, in the whole program against
// the stand-in: Ctrl+K, a patient, Enter opens the record with the focus on
// its heading (where a page starts), so Space presses nothing and Tab walks
// the record before the sidebar.

#include "core/navigation_service.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "ui/views/patients/patient_detail/patient_detail_view.h"
#include "ui/views/patients/patient_detail/patient_detail_viewmodel.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

bool isHeading(QWidget *widget)
{
    QAccessibleInterface *face = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return face && face->role() == QAccessible::Heading;
}

} // namespace

class TestPatientRecordKeys : public QObject
{
    Q_OBJECT

private slots:
    void ctrlKAPatientAndEnterStartOnTheRecordsHeading_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("first result") << QStringLiteral("Valentina");
        QTest::newRow("a result reached with Down") << QStringLiteral("a");
    }

    void ctrlKAPatientAndEnterStartOnTheRecordsHeading()
    {
        QFETCH(QString, typed);
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 10'000);
        program.waitForQuiet(150, 3000);

        QVERIFY(walk.key(Qt::Key_K, Qt::ControlModifier));
        QVERIFY2(walk.waitFor(QStringLiteral("search-palette-field")), qPrintable(walk.why()));
        QVERIFY(walk.type(typed));
        program.waitForQuiet(150, 3000);
        QVERIFY2(walk.waitFor([&] {
            for (QWidget *row : program.window()->findChildren<QWidget *>())
                if (row->isVisible() && row->objectName().startsWith(QStringLiteral("search-palette-"))
                    && row->objectName().count(QLatin1Char('-')) > 3)
                    return true;
            return false;
        }, QStringLiteral("a patient found")),
                 qPrintable(walk.describe()));
        if (typed.size() == 1)
            QVERIFY(walk.key(Qt::Key_Down));
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/patient-detail-view"); },
                              QStringLiteral("the record")),
                 qPrintable(walk.describe()));
        auto *view = qobject_cast<PatientDetailView *>(program.navigation().currentPage());
        QVERIFY(view);
        QVERIFY2(walk.waitFor([&] { return view->viewModel()->recordLoaded() && !view->viewModel()->anyBusy(); },
                              QStringLiteral("the record loaded")),
                 qPrintable(walk.describe()));
        program.waitForQuiet(200, 3000);
        QCoreApplication::processEvents();

        // The record starts on its heading, which names the patient.
        QWidget *focused = walk.focusWidget();
        QVERIFY2(focused && view->isAncestorOf(focused) && isHeading(focused),
                 qPrintable(QStringLiteral("focus on ") + walk.focusName() + QStringLiteral("\n") + walk.describe()));
        QCOMPARE(focused->objectName(), QStringLiteral("desktop-page-title"));

        // Space there presses nothing: the section stays the timeline.
        QVERIFY(walk.key(Qt::Key_Space));
        program.waitForQuiet(100, 2000);
        QCOMPARE(view->viewModel()->seccion(), 0);
        QVERIFY(view->isAncestorOf(walk.focusWidget()));

        // Tab walks the record first.
        QVERIFY(walk.key(Qt::Key_Tab));
        QVERIFY2(view->isAncestorOf(walk.focusWidget()), qPrintable(walk.focusName()));
    }
};

QTEST_MAIN(TestPatientRecordKeys)
#include "test_patient_record_keys.moc"

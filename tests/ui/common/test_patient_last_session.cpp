/*
 * Checks which session id counts as a patient's last one, both straight from the facts and through
 * the task that fetches those facts first. The fetcher is a free function that receives only the
 * patient id, so it reaches the facts and the failure flag of the running test through a global
 * pointer. init() renews the fake and sets that pointer, which must happen before a fetch starts.
 */
#include "core/scheduler.h"
#include "support/run_sync.h"
#include "ui/common/patient_last_session.h"

#include <QTest>

#include <stdexcept>

using patient_last_session::LastSessionFacts;

namespace {
struct FakePatients {
    QStringList askedFor;
    LastSessionFacts facts;
    bool fail = false;
};

FakePatients *g_patients = nullptr;

core::Task<LastSessionFacts> fetchFromFake(QString patientId)
{
    g_patients->askedFor.append(patientId);
    // Answer on a later turn of the event loop, as a real request would.
    static core::QtScheduler scheduler;
    // The id is recorded before this suspension, the failure flag and the facts are read after it.
    co_await scheduler.sleep(0);
    if (g_patients->fail)
        throw std::runtime_error("patient not found");
    co_return g_patients->facts;
}
} // namespace

class TestPatientLastSession : public QObject
{
    Q_OBJECT

private:
    FakePatients _patients;

private slots:
    void init()
    {
        // Runs before every data row too, so askedFor starts empty and the one-entry comparisons
        // hold for each row.
        _patients = FakePatients();
        g_patients = &_patients;
    }

    void lastSessionId_data()
    {
        QTest::addColumn<QString>("ultima");
        QTest::addColumn<QStringList>("recent");
        QTest::addColumn<QString>("expected"); // null for none
        QTest::newRow("ultima wins") << "s-9" << QStringList{"s-1", "s-2"} << "s-9";
        QTest::newRow("ultima trimmed") << "  s-9 \t" << QStringList{} << "s-9";
        QTest::newRow("blank ultima falls back to the first recent") << "   " << QStringList{"s-1", "s-2"} << "s-1";
        QTest::newRow("null ultima falls back") << QString() << QStringList{"s-3"} << "s-3";
        QTest::newRow("nothing") << QString() << QStringList{} << QString();
        QTest::newRow("blank and nothing") << "  " << QStringList{} << QString();
    }

    void lastSessionId()
    {
        QFETCH(QString, ultima);
        QFETCH(QStringList, recent);
        QFETCH(QString, expected);
        _patients.facts = LastSessionFacts{ultima, recent};
        const std::optional<QString> fromFacts = patient_last_session::lastSessionIdFrom(_patients.facts);
        const std::optional<QString> resolved = testing_support::runSync(
            patient_last_session::resolveUltimaSesionId(fetchFromFake, QStringLiteral("p-1")));
        // A failed QCOMPARE leaves the test, so after these two lines both optionals agree and
        // testing resolved alone is enough to dereference both.
        QCOMPARE(fromFacts.has_value(), !expected.isNull());
        QCOMPARE(resolved.has_value(), !expected.isNull());
        if (resolved) {
            QCOMPARE(*resolved, expected);
            QCOMPARE(*fromFacts, expected);
        }
        // One entry only: lastSessionIdFrom works on facts already in hand and asks for nothing.
        QCOMPARE(_patients.askedFor, QStringList{QStringLiteral("p-1")});
    }

    void fetchFailureReachesTheCaller()
    {
        _patients.fail = true;
        // The fake throws after it has suspended, so the exception has to pass through the
        // awaiting task and out of runSync to arrive here.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 testing_support::runSync(patient_last_session::resolveUltimaSesionId(
                                     fetchFromFake, QStringLiteral("p-2"))));
        QCOMPARE(_patients.askedFor, QStringList{QStringLiteral("p-2")});
    }
};

QTEST_GUILESS_MAIN(TestPatientLastSession)
#include "test_patient_last_session.moc"

/*
 * Checks how MisSesionesDto reads its two lists, "proximas" and "pasadas", from JSON and writes
 * them back. Each test builds the body as text, passes it through read() and looks at the
 * resulting object or the exception. The data-driven tests take their rows from the slot of the
 * same name ending in _data, which Qt Test runs first.
 */
#include "models/patient_side/mis_sesiones_dto.h"

#include <QTest>

using models::MisSesionesDto;
using models::MisSesionHorarioDto;

namespace {

// Throws std::runtime_error on text that does not parse. That is a std::exception too, so rows
// meant to show a record being refused have to be well-formed JSON.
MisSesionesDto read(const QByteArray &text)
{
    const std::optional<core::JsonDocument> document = core::JsonDocument::parse(text);
    if (!document)
        throw std::runtime_error("not JSON");
    return MisSesionesDto::fromJson(core::JsonReader(*document));
}

// One bare record without brackets or commas, so the tests can splice it into either list. The
// extra blanks in the name are deliberate: the first-name check depends on them.
const QByteArray kGood = R"({"inicioUtc":"2026-12-15T13:00:00Z","finUtc":"2026-12-15T13:50:00Z",)"
                         R"("terapeutaNombre":"  Lucía   Fernández ","estado":2,"modalidad":1})";

} // namespace

class TestMisSesionesDto : public QObject
{
    Q_OBJECT

private slots:
    void emptyAndNullListsReadAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("null lists") << QByteArray(R"({"proximas":null,"pasadas":null})");
        QTest::newRow("empty lists") << QByteArray(R"({"proximas":[],"pasadas":[]})");
    }

    void emptyAndNullListsReadAsEmpty()
    {
        QFETCH(QByteArray, body);
        const MisSesionesDto list = read(body);
        QVERIFY(list.proximas().isEmpty());
        QVERIFY(list.pasadas().isEmpty());
        // Equality with a default-built object shows that missing, null and empty lists leave no
        // difference behind.
        QCOMPARE(list, MisSesionesDto());
    }

    void aRecordIsReadWithDefaultsAndTruncatedNumbers()
    {
        // The past record leaves out the name and "modalidad" to show their defaults, and its
        // "estado" of 4.9 must come out as 4, cut rather than rounded to 5.
        const MisSesionesDto list = read("{\"proximas\":[" + kGood + R"(],"pasadas":[{"inicioUtc":"2026-11-02T12:00:00Z",)"
                                         R"("finUtc":"2026-11-02T12:50:00Z","estado":4.9}]})");
        QCOMPARE(list.proximas().size(), 1);
        const MisSesionHorarioDto &next = list.proximas().first();
        QCOMPARE(next.inicioUtc(), QDateTime(QDate(2026, 12, 15), QTime(13, 0), Qt::UTC));
        QCOMPARE(next.finUtc(), QDateTime(QDate(2026, 12, 15), QTime(13, 50), Qt::UTC));
        QCOMPARE(next.estado(), 2);
        QVERIFY(next.isConfirmed());
        QVERIFY(next.isOnline());
        // The first word of the trimmed name, whatever the blanks.
        QCOMPARE(next.terapeutaPrimerNombre(), QStringLiteral("Lucía"));

        const MisSesionHorarioDto &past = list.pasadas().first();
        QCOMPARE(past.estado(), 4);
        QCOMPARE(past.modalidad(), 0);
        QCOMPARE(past.terapeutaNombre(), QString());
        QCOMPARE(past.terapeutaPrimerNombre(), QString());
    }

    void oneBadRecordFailsTheWholeRead_data()
    {
        // After a good record: what "pasadas" goes on with.
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("no start") << QByteArray(R"({"finUtc":"2026-11-02T12:50:00Z"})");
        QTest::newRow("null end") << QByteArray(R"({"inicioUtc":"2026-11-02T12:00:00Z","finUtc":null})");
        QTest::newRow("unreadable start") << QByteArray(R"({"inicioUtc":"ayer","finUtc":"2026-11-02T12:50:00Z"})");
        QTest::newRow("not an object") << QByteArray("42");
        QTest::newRow("state as text") << QByteArray(R"({"inicioUtc":"2026-11-02T12:00:00Z",)"
                                                     R"("finUtc":"2026-11-02T12:50:00Z","estado":"2"})");
    }

    void oneBadRecordFailsTheWholeRead()
    {
        QFETCH(QByteArray, bad);
        // The bad record comes second in "pasadas", after valid ones in both lists, so a reader
        // that skipped it or kept what it had so far would not throw.
        const QByteArray body = "{\"proximas\":[" + kGood + "],\"pasadas\":[" + kGood + "," + bad + "]}";
        QVERIFY_THROWS_EXCEPTION(std::exception, read(body));
        // A list that is not a list fails as well.
        QVERIFY_THROWS_EXCEPTION(std::exception, read(R"({"pasadas":{"a":1}})"));
    }

    void writesWhatItReads()
    {
        const MisSesionesDto list = read("{\"proximas\":[" + kGood + "],\"pasadas\":[" + kGood + "]}");
        const core::Json written = list.toJson();
        // One record in each list, so the key has to appear twice in the output.
        QCOMPARE(QString::fromStdString(written.dump()).count(QStringLiteral("inicioUtc")), 2);
        QCOMPARE(MisSesionesDto::fromJson(core::JsonReader(written)), list);
        QVERIFY(written["proximas"][0]["modalidad"] == 1);
        QVERIFY(written["proximas"][0]["estado"] == 2);
    }
};

QTEST_GUILESS_MAIN(TestMisSesionesDto)
#include "test_mis_sesiones_dto.moc"

/*
 * Checks how a credit summary is read from JSON and written back, and briefly how a second record
 * reads its URL. JSON text goes through jsonOf and a core::JsonReader into fromJson, and the
 * getters are then compared with expected values. Missing and null keys fall back to defaults,
 * while a value of the wrong kind makes the read throw core::JsonTypeError. Each test builds its
 * own records, so the slots share no state and do not depend on their order.
 */
#include "models/account/codigo_acceso_web_dto.h"
#include "models/account/mis_creditos_dto.h"
#include "support/record_json.h"

#include <QTest>
#include <QTimeZone>

using models::MisCreditosDto;
using testing_support::jsonOf;
using testing_support::keysOf;
using testing_support::withKey;

namespace {

// Lets a test state its input as literal JSON. The reader is a temporary that ends with the return
// statement, and whatever fromJson throws passes on to the calling test.
MisCreditosDto read(const QByteArray &text)
{
    return MisCreditosDto::fromJson(core::JsonReader(jsonOf(text)));
}

} // namespace

class TestMisCreditosDto : public QObject
{
    Q_OBJECT

private slots:
    void emptyObjectReadsAsTheDefaults()
    {
        const MisCreditosDto dto = read("{}");
        // QCOMPARE gives doubles a relative tolerance, which shrinks to nothing at 0.0, so these
        // three must be exactly zero.
        QCOMPARE(dto.saldo(), 0.0);
        QCOMPARE(dto.consumidos(), 0.0);
        QCOMPARE(dto.totalCargado(), 0.0);
        // These two defaults are not zero, so a reader that simply left 0 for a missing key would
        // fail here.
        QCOMPARE(dto.minutosSesion(), 60);
        QCOMPARE(dto.avisoSaldoBajo(), 6.0);
        // Unset is kept apart from 0: the optional fields must hold no value at all.
        QVERIFY(!dto.sesionesPorSemana());
        QVERIFY(!dto.creditosPorSemana());
        QVERIFY(!dto.ultimaCompra());
        QVERIFY(!dto.packDesde());
        QVERIFY(dto.ultimosConsumos().isEmpty());
        QCOMPARE(dto, MisCreditosDto());
        // Nulls read as missing.
        QCOMPARE(read(R"({"saldo":null,"minutosSesion":null,"ultimosConsumos":null,"packDesde":null})"), MisCreditosDto());
    }

    // Integer fields drop the fraction toward zero: 90.7 gives 90 and -45.9 gives -45, where
    // rounding down would give -46. Fields of type double take whole numbers such as 3 as well.
    void numbersAreTruncatedOrWidened()
    {
        const MisCreditosDto dto = read(R"({"saldo":3,"minutosSesion":90.7,"creditosPorSemana":2.5})");
        QCOMPARE(dto.saldo(), 3.0);
        QCOMPARE(dto.minutosSesion(), 90);
        QCOMPARE(dto.creditosPorSemana(), std::optional<double>(2.5));
        QCOMPARE(read(R"({"minutosSesion":-45.9})").minutosSesion(), -45);
    }

    void consumptionsKeepOrderAndDefaults()
    {
        // The adjacent raw literals join into one JSON array of three entries. The second has only
        // minutos, so the checks below can show that a gap in one entry takes defaults without
        // disturbing its neighbours.
        const MisCreditosDto dto = read(R"({"ultimosConsumos":[)" R"({"pacienteNombre":"Ana Sosa","fecha":"2026-03-10T13:00:00","minutos":50,"creditos":0.8},)" R"({"minutos":30.9},)" R"({"pacienteNombre":"Martín","fecha":"2026-03-09T10:00:00.000Z"}]})");
        QCOMPARE(dto.ultimosConsumos().size(), 3);
        const auto &first = dto.ultimosConsumos()[0];
        QCOMPARE(first.pacienteNombre(), QStringLiteral("Ana Sosa"));
        // A zone-less instant is UTC.
        QCOMPARE(*first.fecha(), QDateTime(QDate(2026, 3, 10), QTime(13, 0), QTimeZone::utc()));
        QCOMPARE(first.minutos(), 50);
        QCOMPARE(first.creditos(), 0.8);
        QCOMPARE(dto.ultimosConsumos()[1].pacienteNombre(), QString());
        QVERIFY(!dto.ultimosConsumos()[1].fecha());
        QCOMPARE(dto.ultimosConsumos()[1].minutos(), 30);
        QCOMPARE(dto.ultimosConsumos()[2].pacienteNombre(), QStringLiteral("Martín"));
    }

    // The value column holds JSON source, not plain text, so a string value needs its own quotes
    // inside the raw literal.
    void wrongKindsFailTheWholeRead_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("saldo as text") << QByteArray("saldo") << QByteArray(R"("7,5")");
        QTest::newRow("minutosSesion as boolean") << QByteArray("minutosSesion") << QByteArray("true");
        QTest::newRow("creditosPorSemana as text") << QByteArray("creditosPorSemana") << QByteArray(R"("4")");
        QTest::newRow("ultimaCompra not an object") << QByteArray("ultimaCompra") << QByteArray("[]");
        QTest::newRow("packDesde not an object") << QByteArray("packDesde") << QByteArray("12");
        QTest::newRow("consumptions not a list") << QByteArray("ultimosConsumos") << QByteArray("{}");
        // The first entry is valid; one bad entry after it must still fail the whole read instead
        // of being skipped.
        QTest::newRow("consumption not an object") << QByteArray("ultimosConsumos") << QByteArray(R"([{"minutos":5}, 3])");
        QTest::newRow("fecha that is no date") << QByteArray("ultimosConsumos")
                                               << QByteArray(R"([{"fecha":"ayer a la tarde"}])");
        QTest::newRow("fecha as number") << QByteArray("ultimosConsumos") << QByteArray(R"([{"fecha":12}])");
        // The text has the shape of a date, but month 13 and day 40 do not exist. It must be
        // refused, not rolled over into a later date.
        QTest::newRow("purchase date that is no date") << QByteArray("ultimaCompra")
                                                       << QByteArray(R"({"fecha":"2026-13-40T00:00:00"})");
        QTest::newRow("pack price as text") << QByteArray("packDesde") << QByteArray(R"({"precio":"1900"})");
    }
    void wrongKindsFailTheWholeRead()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        // The three base values are valid, so the key set from the row is the only possible cause
        // of the exception.
        const core::Json body = withKey(jsonOf(R"({"saldo":7.5,"consumidos":42.5,"totalCargado":50})"), key, value);
        QVERIFY_THROWS_EXCEPTION(core::JsonTypeError, MisCreditosDto::fromJson(core::JsonReader(body)));
    }

    void writesEveryKeyInOrderAndReadsBack()
    {
        // Four of the ten keys are left out here, to show that the writer still emits them.
        const MisCreditosDto dto = read(R"({"saldo":7.5,"consumidos":42.5,"totalCargado":50,"minutosSesion":50,)" R"("ultimaCompra":{"creditos":50,"fecha":"2026-02-01T12:00:00Z"},)" R"("ultimosConsumos":[{"pacienteNombre":"Ana","minutos":50,"creditos":0.8}]})");
        const core::Json written = dto.toJson();
        // Comparing lists fixes the order of the keys as well as their presence. It also has to
        // pass before the lookups below, which index keys that must exist.
        QCOMPARE(keysOf(written), (QStringList{"saldo", "consumidos", "totalCargado", "minutosSesion", "sesionesPorSemana",
                                              "creditosPorSemana", "avisoSaldoBajo", "ultimaCompra", "ultimosConsumos",
                                              "packDesde"}));
        QVERIFY(written["sesionesPorSemana"].is_null());
        QVERIFY(written["packDesde"].is_null());
        // The input had no milliseconds but the output does, so the round trip is checked on
        // records and not on text.
        QCOMPARE(QString::fromStdString(written["ultimaCompra"]["fecha"].get<std::string>()),
                 QStringLiteral("2026-02-01T12:00:00.000Z"));
        QCOMPARE(MisCreditosDto::fromJson(core::JsonReader(written)), dto);
    }

    // The raw literal passes the escaped slashes on to the JSON parser, which turns them into
    // plain ones. A missing url reads as an empty string, while a number throws.
    void webAccessCodeUrl()
    {
        QCOMPARE(models::CodigoAccesoWebDto::fromJson(core::JsonReader(jsonOf("{}"))).url(), QString());
        QCOMPARE(models::CodigoAccesoWebDto::fromJson(core::JsonReader(jsonOf(R"({"url":"https:\/\/x\/y?code=1"})"))).url(),
                 QStringLiteral("https://x/y?code=1"));
        QVERIFY_THROWS_EXCEPTION(core::JsonTypeError,
                                 models::CodigoAccesoWebDto::fromJson(core::JsonReader(jsonOf(R"({"url":5})"))));
    }
};

// Q_OBJECT is used in a .cpp file, so the generated moc code has to be included after the class.
QTEST_GUILESS_MAIN(TestMisCreditosDto)
#include "test_mis_creditos_dto.moc"

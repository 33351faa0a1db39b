/*
 * Checks how a reasoning text is split at its first "#@" into a trimmed headline and an optional
 * detail, and how the two are joined again for display. Each row of a _data slot runs once through
 * the slot of the same name. The detail survives only if it brings a keyword the headline lacks,
 * so most rows differ in which words count as keywords. The display slot shows the result: a kept
 * detail goes on a second line, a dropped one leaves the headline alone.
 */
#include "text/reasoning_text.h"

#include <QTest>

using namespace ui;

Q_DECLARE_METATYPE(std::optional<QString>)

class TestReasoningText : public QObject
{
    Q_OBJECT

private slots:
    void partirRazonamiento_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<std::optional<QString>>("cuerpo");
        // Row values must have exactly the column's type, so the missing detail is a typed empty
        // optional and not std::nullopt.
        const std::optional<QString> none;
        QTest::newRow("detail adds keywords") << "Leyendo la transcripción#@Leo las 48 intervenciones"
                                              << "Leyendo la transcripción"
                                              << std::optional<QString>("Leo las 48 intervenciones");
        // "El" is a stop word and "vínculo" is already in the headline, so nothing new is left and
        // the detail goes.
        QTest::newRow("detail repeats the headline") << "Analizo el vínculo#@El vínculo"
                                                     << "Analizo el vínculo" << none;
        QTest::newRow("detail of stop words") << "Resumen#@de la" << "Resumen" << none;
        QTest::newRow("paciente is a stop word") << "Estado#@El paciente" << "Estado" << none;
        QTest::newRow("punctuation only detail") << "Revisión#@¿...?!" << "Revisión" << none;
        QTest::newRow("case and punctuation ignored") << "VÍNCULO, madre#@¡el vínculo con la madre!"
                                                      << "VÍNCULO, madre" << none;
        // With no keywords in the headline there is nothing to repeat, so "Algo nuevo" counts as
        // new.
        QTest::newRow("headline without keywords keeps the detail")
            << "...#@Algo nuevo" << "..." << std::optional<QString>("Algo nuevo");
        QTest::newRow("detail alone becomes the headline") << "#@Solo detalle" << "Solo detalle" << none;
        QTest::newRow("marker alone") << "#@" << "" << none;
        QTest::newRow("no marker is only trimmed") << "  Sin marcador \n" << "Sin marcador" << none;
        QTest::newRow("empty") << "" << "" << none;
        QTest::newRow("empty detail") << " Título #@  " << "Título" << none;
        QTest::newRow("split at the first marker") << "Uno#@ dos #@ tres"
                                                   << "Uno" << std::optional<QString>("dos #@ tres");
        // "turnos" repeats the headline, but 3 and 4 do not, and that is enough to keep the whole
        // detail, repeated word included.
        QTest::newRow("numbers are keywords") << "Turnos#@turnos 3 y 4"
                                              << "Turnos" << std::optional<QString>("turnos 3 y 4");
    }

    void partirRazonamiento()
    {
        QFETCH(QString, texto);
        QFETCH(QString, titulo);
        QFETCH(std::optional<QString>, cuerpo);
        const PasoVisible paso = ui::partirRazonamiento(texto);
        QCOMPARE(paso.titulo, titulo);
        QCOMPARE(paso.cuerpo, cuerpo);
    }

    void textoRazonamientoVisible_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("visible");
        QTest::newRow("kept detail on its own line")
            << "Leyendo la transcripción#@Leo las 48 intervenciones"
            << "Leyendo la transcripción\nLeo las 48 intervenciones";
        QTest::newRow("dropped detail") << "Analizo el vínculo#@El vínculo" << "Analizo el vínculo";
        QTest::newRow("no marker") << " Redactando la nota " << "Redactando la nota";
    }

    void textoRazonamientoVisible()
    {
        QFETCH(QString, texto);
        QFETCH(QString, visible);
        QCOMPARE(ui::textoRazonamientoVisible(texto), visible);
    }
};

QTEST_GUILESS_MAIN(TestReasoningText)
#include "test_reasoning_text.moc"

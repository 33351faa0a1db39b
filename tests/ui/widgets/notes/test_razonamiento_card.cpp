// The reasoning card that fills a panel or a sheet: as tall as its steps
// when they are few, at the top of the room (it stretched a mostly empty card
// to the panel's whole height), and filling the room, scrolling, when they
// are many. Both themes (pictures: razonamiento-card-fitted-*).
#include "ui/widgets/notes/razonamiento_card.h"

#include "support/geometry_check.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_scroll_area.h"

#include <QScrollBar>
#include <QTest>

class TestRazonamientoCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { AppFonts::loadAll(); }

    void aFillingCardIsAsTallAsItsSteps_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            QTest::newRow(qPrintable(QStringLiteral("two steps, ") + theme)) << 2 << dark;
            QTest::newRow(qPrintable(QStringLiteral("forty steps, ") + theme)) << 40 << dark;
        }
    }

    void aFillingCardIsAsTallAsItsSteps()
    {
        QFETCH(int, steps);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        RazonamientoCard::Params p;
        for (int i = 0; i < steps; ++i) {
            models::RazonamientoPasoDto::Fields f;
            f.orden = i;
            f.texto = QStringLiteral("Leyendo la parte %1#@Leo las intervenciones %1 y sus citas").arg(i);
            p.pasos.append(models::RazonamientoPasoDto(f));
        }
        p.onCerrar = [] {};
        p.llenarAlto = true;
        RazonamientoCard card(p);
        const QSize room(400, 700);
        testing_support::showScreen(&card, room);
        QCoreApplication::processEvents();
        auto *box = card.findChild<AppCard *>();
        QVERIFY(box);
        QCOMPARE(box->y(), 0);
        QScrollBar *bar = card.scrollArea()->verticalScrollBar();
        if (steps <= 2) {
            // Short, at the top, nothing to scroll.
            QVERIFY2(box->height() < room.height() / 2, qPrintable(QString::number(box->height())));
            QCOMPARE(bar->maximum(), 0);
        } else {
            // The whole room, and the rest of the steps a scroll away.
            QCOMPARE(box->height(), card.height());
            QVERIFY(bar->maximum() > 0);
        }
        QVERIFY_GEOMETRY(&card);
        QVERIFY(!testing_support::saveScreen(&card, QStringLiteral("razonamiento-card-fitted-%1-%2")
                                                         .arg(steps)
                                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")))
                     .isEmpty());
    }
};

QTEST_MAIN(TestRazonamientoCard)
#include "test_razonamiento_card.moc"

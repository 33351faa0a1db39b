/*
 * Checks the settings widgets by building them directly and comparing sizes, geometry, texts and
 * tap results. Row packing is tested first as plain numbers through rowWidths, then on real
 * widgets laid out by the same class. The interactive tests share one pattern: the callback writes
 * to a local variable, tap() reports whether the tap was accepted, and the widget's value changes
 * just when its owner passes a new one in. Geometry is read after the widget has been resized and
 * shown and pending events have run.
 */
#include "support/geometry_check.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/common/back_link.h"
#include "ui/widgets/account/settings_card.h"
#include "ui/widgets/account/settings_flex_item.h"
#include "ui/widgets/account/settings_flex_wrap.h"
#include "ui/widgets/account/settings_page_header.h"
#include "ui/widgets/account/settings_switch.h"
#include "ui/widgets/account/settings_toggle_row.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/common/text_line.h"

#include <QTest>

using Slot = SettingsFlexWrap::Slot;

class TestSettingsKit : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots and skips them if it fails. An empty list is the
    // one accepted result, so no text is measured without the fonts.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void flexWrapPacksRowsAndSharesTheFreeWidth_data()
    {
        QTest::addColumn<QList<double>>("bases");
        QTest::addColumn<QList<double>>("weights");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("rows");
        // The bases and one gap take 520 + 20 + 340 = 880, which leaves 120 of 1000. Weights 3 and
        // 1 split that into 90 and 30, giving 610 and 370.
        QTest::newRow("booking page wide") << QList<double>{520, 340} << QList<double>{3, 1} << 20.0 << 1000
                                           << QStringLiteral("610 370");
        QTest::newRow("booking page exactly fitting") << QList<double>{520, 340} << QList<double>{3, 1} << 20.0 << 880
                                                      << QStringLiteral("520 340");
        // One pixel short of 880 the second item wraps. Each item is then alone in its row and
        // takes the full 879, whatever its weight.
        QTest::newRow("booking page narrow") << QList<double>{520, 340} << QList<double>{3, 1} << 20.0 << 879
                                             << QStringLiteral("879 | 879");
        // Two items need 490 and a third would need 740, so the row breaks after the second. The
        // 10 left over adds 5 to each, and the last item fills its own row.
        QTest::newRow("three of 240") << QList<double>{240, 240, 240} << QList<double>{1, 1, 1} << 10.0 << 500
                                      << QStringLiteral("245 245 | 500");
        QTest::newRow("single item") << QList<double>{300} << QList<double>{1} << 10.0 << 700 << QStringLiteral("700");
        // A base above the available width is cut down to it, so the row never exceeds 500.
        QTest::newRow("item wider than the width") << QList<double>{900, 100} << QList<double>{1, 1} << 10.0 << 500
                                                   << QStringLiteral("500 | 500");
        // With a weight sum of zero there is no ratio to share by, so the free width stays unused
        // and the items keep their bases. The fraction is dropped: 200.7 becomes 200.
        QTest::newRow("weights adding to zero") << QList<double>{200.7, 100} << QList<double>{0, 0} << 10.0 << 600
                                                << QStringLiteral("200 100");
    }

    void flexWrapPacksRowsAndSharesTheFreeWidth()
    {
        QFETCH(QList<double>, bases);
        QFETCH(QList<double>, weights);
        QFETCH(double, spacing);
        QFETCH(int, width);
        QFETCH(QString, rows);
        QList<Slot> entries;
        // The two columns are read in parallel, so a data row needs a weight for each base.
        for (int i = 0; i < bases.size(); ++i)
            entries << Slot{bases.at(i), weights.at(i)};
        QStringList texts;
        for (const QList<int> &row : SettingsFlexWrap::rowWidths(entries, spacing, width)) {
            QStringList widths;
            for (int w : row)
                widths << QString::number(w);
            texts << widths.join(QLatin1Char(' '));
        }
        // Widths are joined by spaces and rows by a bar, so one string comparison covers both the
        // line breaks and the widths.
        QCOMPARE(texts.join(QStringLiteral(" | ")), rows);
    }

    void flexWrapPlacesItsChildren()
    {
        QList<SettingsFlexItem *> items;
        for (int i = 0; i < 3; ++i) {
            auto *child = new QWidget;
            // The different heights 40, 50 and 60 show which child decides the height of a row.
            child->setFixedHeight(40 + 10 * i);
            items << new SettingsFlexItem(240, 1, child);
        }
        SettingsFlexWrap wrap(items, 10);
        wrap.resize(500, wrap.heightForWidth(500));
        wrap.show();
        QCoreApplication::processEvents();
        // Each item keeps its own height, 40 here, although its neighbour makes the row 50 high.
        // The second starts at 245 + 10 = 255.
        QCOMPARE(items.at(0)->geometry(), QRect(0, 0, 245, 40));
        QCOMPARE(items.at(1)->geometry(), QRect(255, 0, 245, 50));
        // The second row begins below the tallest item of the first plus the spacing: 50 + 10 =
        // 60.
        QCOMPARE(items.at(2)->geometry(), QRect(0, 60, 500, 60));
        QCOMPARE(wrap.heightForWidth(500), 120);
        // At 800 all three fit, since 3 × 240 + 2 × 10 = 740, so the height is that of the tallest
        // child alone.
        QCOMPARE(wrap.heightForWidth(800), 60);
    }

    void aSwitchAsksForTheOppositeAndKeepsNoState()
    {
        // Declared before the switch because the callback holds a reference to it; locals are
        // destroyed in reverse order.
        QList<bool> asked;
        SettingsSwitch toggle(SettingsSwitch::Params{.value = true,
                                                     .onChanged = [&](bool value) { asked << value; },
                                                     .label = QStringLiteral("Silencio")});
        QCOMPARE(toggle.size(), QSize(46, 28));
        QVERIFY(toggle.tap());
        QCOMPARE(asked, QList<bool>{false});
        QVERIFY(toggle.value()); // the caller passes the new value back
        QCOMPARE(toggle.accessibleChecked(), std::optional<bool>(true));
        // The knob is 20 wide with 2 left at the side it rests on: 46 - 20 - 2 = 24 when on, 2
        // when off. Vertically it is centred, (28 - 20) / 2 = 4.
        QCOMPARE(toggle.knobRect(), QRectF(24, 4, 20, 20));

        SettingsSwitch off(SettingsSwitch::Params{.value = false, .label = QStringLiteral("Bloqueado")});
        // Without an onChanged callback the switch refuses the tap and is drawn at half opacity;
        // there is no separate enabled flag in these parameters.
        QVERIFY(!off.tap());
        QVERIFY(off.looksDisabled());
        QCOMPARE(off.paintOpacity(), 0.5);
        QCOMPARE(off.knobRect(), QRectF(2, 4, 20, 20));
    }

    void aToggleRowHandsItsTitleAndKeyToTheSwitch()
    {
        bool value = false;
        SettingsToggleRow row(SettingsToggleRow::Params{.title = QStringLiteral("Nuevas solicitudes"),
                                                        .subtitle = QStringLiteral("Para responder rápido"),
                                                        .onChanged = [&](bool v) { value = v; },
                                                        .switchKey = QStringLiteral("kit-switch"),
                                                        .topDivider = true});
        auto *toggle = row.findChild<SettingsSwitch *>(QStringLiteral("kit-switch"));
        QVERIFY(toggle);
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Nuevas solicitudes"));
        QVERIFY(toggle->tap());
        QVERIFY(value);
        QVERIFY(row.hasTopDivider());
        QCOMPARE(row.subtitleLine()->text(), QStringLiteral("Para responder rápido"));
        // An empty callback turns the row's switch off for input. The pointer found earlier is
        // used again, so setValue has to update the existing switch and not replace it.
        row.setValue(true, {});
        QVERIFY(!toggle->tap());
    }

    void aCardWithoutTitleHasNoHeadingLine()
    {
        auto *trailing = new QWidget;
        trailing->setObjectName(QStringLiteral("kit-trailing"));
        SettingsCard untitled(SettingsCard::Params{.trailing = trailing, .children = {new QWidget}});
        QVERIFY(!untitled.titleLine());
        QVERIFY(!untitled.headingLine());
        // deleteLater() takes effect only when its event is delivered, and no event loop is
        // running here, so deferred deletions are flushed by hand before looking for the trailing
        // widget.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!untitled.findChild<QWidget *>(QStringLiteral("kit-trailing")));

        auto *legend = new QWidget;
        legend->setFixedSize(120, 16);
        SettingsCard titled(SettingsCard::Params{.title = QStringLiteral("Así queda tu semana"), .trailing = legend});
        QCOMPARE(titled.titleLine()->text(), QStringLiteral("Así queda tu semana"));
        QVERIFY(titled.titleLine()->isHeading());
        // heightForWidth can answer zero or less when a widget has no height that depends on its
        // width; 80 then stands in so that the card still gets laid out.
        titled.resize(600, titled.heightForWidth(600) > 0 ? titled.heightForWidth(600) : 80);
        titled.show();
        QCoreApplication::processEvents();
        // QRect::right() is the last column inside the rectangle, hence width - 1 for a widget
        // flush with the end.
        QCOMPARE(legend->geometry().right(), titled.headingLine()->width() - 1); // pushed to the end
        QCOMPARE(legend->geometry().top() >= 0, true);
    }

    void theBackLinkIsOneButtonNamingThePage()
    {
        int taps = 0;
        auto *back = new BackLink(QStringLiteral("Tu cuenta"), [&] { ++taps; });
        QCOMPARE(back->accessibleName(), QStringLiteral("Volver a Tu cuenta"));
        QCOMPARE(back->cursor().shape(), Qt::PointingHandCursor);
        SettingsPageHeader header(SettingsPageHeader::Params{.title = QStringLiteral("Notificaciones"),
                                                             .subtitle = QStringLiteral("Qué avisos recibes"),
                                                             .backLink = back});
        header.resize(800, header.sizeHint().height());
        header.show();
        QCoreApplication::processEvents();
        QVERIFY(back->tap());
        QCOMPARE(taps, 1);
        QCOMPARE(back->x(), 0);
        // In whole pixels this means bottom + gap <= top. QRect::bottom() is the last row inside
        // the link, so the check tolerates a gap one pixel smaller than the constant.
        QVERIFY(back->geometry().bottom() + SettingsPageHeader::kBackLinkGap < header.header()->geometry().top() + 1);
    }
};

// The Q_OBJECT class is defined in a source file, so its moc output has to be included here, after
// the class.
QTEST_MAIN(TestSettingsKit)
#include "test_settings_kit.moc"

#include "ui/views/assistant/ask_ai/chat_rich_text.h"

#include "ui/widgets/common/focus_ring.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using Piece = ai::ChatRichText::Piece;

namespace {

const QString kId = QStringLiteral("0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0");
const QString kMark = QStringLiteral("{s:") + kId + QLatin1Char('}');

// "text|bold|kind|session|orders" per piece; kind p, q or r.
QStringList describe(const QList<Piece> &pieces)
{
    QStringList out;
    for (const Piece &p : pieces) {
        QStringList orders;
        for (qint64 o : p.orders)
            orders << QString::number(o);
        const char kind = p.kind == Piece::Kind::plain ? 'p' : p.kind == Piece::Kind::quote ? 'q' : 'r';
        out << QStringLiteral("%1|%2|%3|%4|%5")
                   .arg(p.text, p.bold ? QStringLiteral("b") : QString(), QString(QLatin1Char(kind)),
                        p.session ? QStringLiteral("S") : QString(), orders.join(QLatin1Char(',')));
    }
    return out;
}

} // namespace

class TestChatRichText : public QObject
{
    Q_OBJECT

private slots:
    void pieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("reference with mark") << "Dijo algo (ver 12)" + kMark + "."
                                             << QStringList{"Dijo algo ||p||", "[ ver 12 ]||r|S|12", ".||p||"};
        QTest::newRow("blank before the mark keeps it")
            << "(ver 12) " + kMark << QStringList{"[ ver 12 ]||r||12", " " + kMark + "||p||"};
        QTest::newRow("reference without mark, free quotation")
            << "(ver 3) y “nada más”" << QStringList{"[ ver 3 ]||r||3", " y ||p||", "“nada más”||q||"};
        QTest::newRow("quotation with reference range")
            << "“me evalúan” (ver 4-6)" + kMark << QStringList{"“me evalúan”||q|S|4,5,6"};
        QTest::newRow("VER in capitals") << "(VER 7)" + kMark << QStringList{"[ ver 7 ]||r|S|7"};
        QTest::newRow("bold pairs and a lone marker")
            << "a **b** c **d" << QStringList{"a ||p||", "b|b|p||", " c ||p||", "d|b|p||"};
        QTest::newRow("35 and 37 character marks stay")
            << "(ver 1){s:" + kId.left(35) + "} (ver 2){s:" + kId + "a}"
            << QStringList{"[ ver 1 ]||r||1", "{s:" + kId.left(35) + "} ||p||", "[ ver 2 ]||r||2",
                           "{s:" + kId + "a}||p||"};
        QTest::newRow("words after ver lose their mark, later ones keep theirs")
            << "(ver arriba)" + kMark + " y (ver 9)" + kMark << QStringList{"(ver arriba) y ||p||", "[ ver 9 ]||r|S|9"};
        QTest::newRow("plain") << "Sin marcas." << QStringList{"Sin marcas.||p||"};
    }
    void pieces()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QCOMPARE(describe(ai::ChatRichText::build(text)), pieces);
    }

    void spoken_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("a reference in words") << "Duerme peor (ver 9-10)" + kMark + "."
                                              << QStringLiteral("Duerme peor ver 9-10.");
        QTest::newRow("a cited quotation") << "Dice “me evalúan” (ver 14)" + kMark
                                           << QStringLiteral("Dice “me evalúan”");
        QTest::newRow("several turns") << "(ver 3, 5)" + kMark << QStringLiteral("ver 3 5");
        QTest::newRow("bold") << "**Sueño**: peor" << QStringLiteral("Sueño: peor");
        QTest::newRow("a blank line") << QString() << QString();
    }

    // What a screen reader reads of a line: its words, no icon, no brackets.
    void spoken()
    {
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        QCOMPARE(ai::ChatRichText::spokenText(ai::ChatRichText::build(text)), spoken);
        ai::ChatRichText rich(text, [](const QString &, const QList<qint64> &) {});
        const QList<QLabel *> lines = rich.findChildren<QLabel *>();
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first()->accessibleName(), spoken);
        // A line with a cited passage is reached by Tab; a blank line not at all.
        const bool cites = text.contains(kMark);
        QCOMPARE(bool(lines.first()->textInteractionFlags() & Qt::LinksAccessibleByKeyboard), cites);
        QCOMPARE(lines.first()->focusPolicy() == Qt::NoFocus, spoken.isEmpty());
    }

    // A passage reached by Tab shows the kit's ring round its words and its
    // icon, clear of their letters and with rounded corners; Qt's own box
    // drawn through the letters is gone.
    void aPassageReachedByTabShowsTheRing()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        column->addWidget(before);
        auto *rich = new ai::ChatRichText(QStringLiteral("Dice que duerme mal (ver 12)") + kMark + QStringLiteral(" desde marzo."),
                                          [](const QString &, const QList<qint64> &) {});
        column->addWidget(rich);
        window.resize(520, 160);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::OtherFocusReason);
        QLabel *line = rich->findChildren<QLabel *>().first();
        const QImage plain = line->grab().toImage();
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(line->hasFocus());
        QVERIFY(!line->selectedText().isEmpty());
        QCOMPARE(line->grab().toImage(), plain);

        FocusRing *ring = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            for (QWidget *child : window.findChildren<QWidget *>(QStringLiteral("focus-ring")))
                if (auto *candidate = dynamic_cast<FocusRing *>(child);
                    candidate && candidate->element() == line && candidate->isVisible())
                    ring = candidate;
            return ring != nullptr;
        }));
        QImage image(ring->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        ring->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        QRect drawn;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128)
                    drawn |= QRect(x, y, 1, 1);
        QVERIFY(drawn.isValid());
        // Round the passage and the icon behind it.
        const QFontMetrics metrics(line->font());
        const int passage = metrics.horizontalAdvance(QStringLiteral("[ ver 12 ]"));
        QVERIFY2(drawn.width() >= passage + 14, qPrintable(QStringLiteral("%1 px wide").arg(drawn.width())));
        QVERIFY2(drawn.width() < passage + 60, qPrintable(QStringLiteral("%1 px wide").arg(drawn.width())));
        // With the kit's rounded corners.
        QCOMPARE(qAlpha(image.pixel(drawn.topLeft())), 0);
        QCOMPARE(qAlpha(image.pixel(drawn.bottomRight())), 0);
        // Away from the line: Shift+Tab back to the field takes the ring away.
        QTest::keyClick(line, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(QTest::qWaitFor([&] { return !ring->isVisible(); }));
    }

    // What the label shows: links only for tappable pieces, markup shown
    // literally, a click on the link (or its icon) calls the action.
    void label()
    {
        QList<QPair<QString, QList<qint64>>> quoted;
        ai::ChatRichText rich(QStringLiteral("<b>hola</b> **sí** (ver 12-14)") + kMark,
                              [&](const QString &id, const QList<qint64> &orders) { quoted.append({id, orders}); });
        const QString html = rich.html();
        QVERIFY(html.contains(QStringLiteral("&lt;b&gt;hola&lt;/b&gt;")));
        QVERIFY(html.contains(QStringLiteral("<b>sí</b>")));
        QCOMPARE(html.count(QStringLiteral("href=\"quote:")), 2);  // the reference and its icon
        // The reference is one unit: no line break inside its brackets.
        QVERIFY(html.contains(QStringLiteral("[&nbsp;ver&nbsp;12-14&nbsp;]")));
        QVERIFY(!html.contains(kId));
        const QRegularExpressionMatch link = QRegularExpression(QStringLiteral("href=\"(quote:\\d+:\\d+)\"")).match(html);
        QVERIFY(link.hasMatch());
        emit rich.linkActivated(link.captured(1));
        QCOMPARE(quoted.size(), 1);
        QCOMPARE(quoted.first().first, kId);
        QCOMPARE(quoted.first().second, (QList<qint64>{12, 13, 14}));
        emit rich.linkActivated(QStringLiteral("quote:0:0"));  // a plain piece: nothing
        emit rich.linkActivated(QStringLiteral("quote:7:1"));  // no such line
        emit rich.linkActivated(QStringLiteral("quote:0"));
        QCOMPARE(quoted.size(), 1);
    }

    // A streamed answer: a chunk re-renders the line it lands in; the lines
    // before it keep their label and text. A link on a later line calls the
    // action with that line's session and turns.
    void streamedLines()
    {
        QList<QList<qint64>> quoted;
        ai::ChatRichText rich(QStringLiteral("Primera línea.\n\nSegunda (ver 3"),
                              [&](const QString &, const QList<qint64> &orders) { quoted.append(orders); });
        auto labels = rich.findChildren<QLabel *>();
        QCOMPARE(labels.size(), 3);
        const QString first = labels.at(0)->text();
        QVERIFY(labels.at(1)->text().contains(QStringLiteral("&nbsp;")));  // a blank line keeps its height

        rich.setAnswer(QStringLiteral("Primera línea.\n\nSegunda (ver 3-4)") + kMark + QStringLiteral("\nTercera"));
        const auto after = rich.findChildren<QLabel *>();
        QCOMPARE(after.size(), 4);
        QCOMPARE(after.at(0), labels.at(0));
        QCOMPARE(after.at(0)->text(), first);
        QVERIFY(!rich.html().contains(kId));
        const QRegularExpressionMatch link =
            QRegularExpression(QStringLiteral("href=\"(quote:2:\\d+)\"")).match(after.at(2)->text());
        QVERIFY(link.hasMatch());
        emit after.at(2)->linkActivated(link.captured(1));
        QCOMPARE(quoted, (QList<QList<qint64>>{{3, 4}}));

        rich.setAnswer(QStringLiteral("Otra respuesta"));
        QCOMPARE(rich.findChildren<QLabel *>().size(), 1);
        QCOMPARE(rich.pieces().size(), 1);
    }
};

QTEST_MAIN(TestChatRichText)
#include "test_chat_rich_text.moc"

/*
 * Checks what a screen reader gets from widgets that paint their own text. A small widget
 * implements PaintedText, and the tests ask Qt for its accessible interface, then compare role,
 * name, text and child parts with what was drawn. Parts are children without a QObject behind
 * them, so they are told apart from child widgets that way and their lifetime follows the widget's
 * interface. The last tests do the same for a tappable row, whose name is gathered from its
 * contents, and for a single text line.
 */
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/painted_text.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QAccessible>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>
#include <QWidget>

namespace {

// A widget that draws its text itself, with parts a reader moves through.
class Drawn final : public QWidget, public PaintedText
{
public:
    // Public so that a test can change them between two reads. Nothing is announced when they
    // change, so a reader's answers must come from the overrides at the time of asking.
    QString text;
    QList<Part> parts;
    bool forTheEye = false;

    QString paintedText() const override { return text; }
    bool decorative() const override { return forTheEye; }
    int paintedPartCount() const override { return int(parts.size()); }
    // value() returns an empty Part for an index out of range, where at() would assert. A reader
    // may still hold a part that has since been removed.
    Part paintedPart(int index) const override { return parts.value(index); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawText(rect(), text);
    }
};

// Reads the whole text, the end offset being exclusive. The marker for a missing interface keeps
// that failure apart from a text that is there but empty, which one test expects.
QString textOf(QAccessibleInterface *accessible)
{
    QAccessibleTextInterface *text = accessible ? accessible->textInterface() : nullptr;
    return text ? text->text(0, text->characterCount()) : QStringLiteral("<no text interface>");
}

// The children of `accessible` that are parts, not widgets.
QList<QAccessibleInterface *> partsOf(QAccessibleInterface *accessible)
{
    // A part has no QObject, so object() is null for it, while a child widget's interface returns
    // the widget. Null children are skipped.
    QList<QAccessibleInterface *> parts;
    for (int i = 0; i < accessible->childCount(); ++i)
        if (QAccessibleInterface *child = accessible->child(i); child && !child->object())
            parts << child;
    return parts;
}

} // namespace

// The interfaces come from Qt's accessibility cache, which owns them, so the tests do not delete
// them. They last as long as the widget they describe.
class TestPaintedText : public QObject
{
    Q_OBJECT

private slots:
    // An empty accessibleName means the screen set none, and the name falls back to the drawn
    // text. When one is set it replaces the name alone: "Turno 12" is announced, but the text
    // stays "12".
    void aReaderGetsTheDrawnTextInWords_data()
    {
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QString>("accessibleName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("Refiere insomnio") << QString() << QStringLiteral("Refiere insomnio")
                               << QStringLiteral("Refiere insomnio");
        // The glyph and the placeholder for an embedded object are dropped without a trace, but
        // the space drawn before them stays, so the expected text ends in a space.
        QTest::newRow("an icon glyph and a photo are not read")
            << (QStringLiteral("dice “basta” ") + QChar(0xE116) + QChar::ObjectReplacementCharacter)
            << QString() << QStringLiteral("dice “basta” ") << QStringLiteral("dice “basta” ");
        QTest::newRow("laid-out line breaks read as line breaks")
            << (QStringLiteral("uno") + QChar::LineSeparator + QStringLiteral("dos") + QChar::ParagraphSeparator)
            << QString() << QStringLiteral("uno\ndos\n") << QStringLiteral("uno\ndos\n");
        QTest::newRow("the name its screen gave comes first")
            << QStringLiteral("12") << QStringLiteral("Turno 12") << QStringLiteral("Turno 12") << QStringLiteral("12");
    }

    void aReaderGetsTheDrawnTextInWords()
    {
        QFETCH(QString, drawn);
        QFETCH(QString, accessibleName);
        QFETCH(QString, name);
        QFETCH(QString, text);
        Drawn widget;
        widget.text = drawn;
        widget.setAccessibleName(accessibleName);
        widget.show();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::StaticText);
        QCOMPARE(accessible->text(QAccessible::Name), name);
        QCOMPARE(textOf(accessible), text);
        QAccessibleTextInterface *textInterface = accessible->textInterface();
        QCOMPARE(textInterface->characterCount(), int(text.size()));
        // The end offset is exclusive, so 1 to 3 is two characters: "ef" in "Refiere insomnio".
        // For "12" the range runs past the end and must be cut to "2".
        QCOMPARE(textInterface->text(1, 3), text.mid(1, 2));
        QVERIFY(!accessible->state().invisible);
        QCOMPARE(PaintedText::of(&widget), text);
    }

    void aTextDrawnForTheEyeIsPassedOver()
    {
        Drawn initials;
        initials.text = QStringLiteral("MP");
        initials.forTheEye = true;
        initials.show();
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&initials);
        QVERIFY(accessible->state().invisible);
        QCOMPARE(accessible->text(QAccessible::Name), QString());
        // Empty and not the marker from textOf(): the text interface still exists, it just has
        // nothing to say.
        QCOMPARE(textOf(accessible), QString());
    }

    void eachPartIsAChildWithItsNameAndText()
    {
        Drawn transcript;
        transcript.resize(300, 200);
        transcript.text = QStringLiteral("Lucía: Hola\nPaciente: Buen día");
        // A part is given as its name, its text and its rectangle within the widget.
        transcript.parts = {{QStringLiteral("Lucía, 00:00"), QStringLiteral("Hola"), QRect(0, 0, 300, 40)},
                            {QStringLiteral("Paciente, 00:04"), QStringLiteral("Buen día"), QRect(0, 48, 300, 40)}};
        transcript.setAccessibleName(QStringLiteral("Transcripción"));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&transcript);
        const QList<QAccessibleInterface *> parts = partsOf(accessible);
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(1)->text(QAccessible::Name), QStringLiteral("Paciente, 00:04"));
        QCOMPARE(textOf(parts.at(1)), QStringLiteral("Buen día"));
        QCOMPARE(parts.at(1)->parent(), accessible);
        // The last part is also the last child, wherever widget children may stand, so the index
        // is counted from the end.
        QCOMPARE(accessible->indexOfChild(parts.at(1)), accessible->childCount() - 1);
        // An accessible rect is in screen coordinates, so its position depends on where the window
        // is; the size does not.
        QCOMPARE(parts.at(1)->rect().size(), QSize(300, 40));
        // Asked again, the same part.
        QCOMPARE(accessible->child(accessible->childCount() - 1), parts.at(1));
        // A part the widget no longer draws is no longer valid.
        transcript.parts.removeLast();
        // The interface object is still there to be asked, but its index 1 is now beyond the
        // single part left.
        QVERIFY(!parts.at(1)->isValid());
        QCOMPARE(accessible->childCount(), 1);
    }

    void aWidgetBeingDestroyedReadsNothing()
    {
        auto *widget = new Drawn;
        widget->text = QStringLiteral("Nota");
        widget->parts = {{QStringLiteral("uno"), QStringLiteral("1"), {}}};
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        // value(0) gives null on an empty list, so a missing part fails the check below instead of
        // asserting.
        QAccessibleInterface *part = partsOf(accessible).value(0);
        QVERIFY(part);
        // The id is taken while the part is alive. After the delete the pointer must not be used,
        // but an id can still be looked up, and finding nothing proves the part was removed.
        const QAccessible::Id partId = QAccessible::uniqueId(part);
        delete widget;
        // The part went with the widget's interface.
        QCOMPARE(QAccessible::accessibleInterface(partId), nullptr);
    }

    // Pieces are joined with a comma, a repeated one is read once and a lone symbol is left out.
    // In the last row the bar and its caption both say "40 % consumido", which appears a single
    // time in the name.
    void aControlReadsWhatItShowsOnceAndOnlyWords_data()
    {
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("name");
        QTest::newRow("a check box named as its caption")
            << QStringList{QStringLiteral("@Procesar inmediato"), QStringLiteral("Procesar inmediato")}
            << QStringLiteral("Procesar inmediato");
        QTest::newRow("a drawn arrow")
            << QStringList{QStringLiteral("Sección 1"), QStringLiteral("▲")} << QStringLiteral("Sección 1");
        QTest::newRow("a caption and a bar named alike")
            << QStringList{QStringLiteral("Mis créditos"), QStringLiteral("@40 % consumido"),
                           QStringLiteral("40 % consumido")}
            << QStringLiteral("Mis créditos, 40 % consumido");
    }

    // "@" marks a control named by its screen; the rest are text lines.
    void aControlReadsWhatItShowsOnceAndOnlyWords()
    {
        QFETCH(QStringList, shown);
        QFETCH(QString, name);
        TapSurface row(TapSurface::WithoutAction::inert);
        auto *layout = new QHBoxLayout(&row);
        for (const QString &text : shown) {
            if (text.startsWith(QLatin1Char('@'))) {
                auto *box = new QCheckBox;
                // The check box gets no caption of its own, just the accessible name without the
                // "@", so the row has to take its words from there.
                box->setAccessibleName(text.mid(1));
                layout->addWidget(box);
            } else {
                layout->addWidget(new TextLine(text, AppTextStyles::label()));
            }
        }
        row.setAction([] {});
        QCOMPARE(row.shownText(), name);
        // The name a reader hears must be the same string that shownText() gathers, with no name
        // set on the row itself.
        QCOMPARE(QAccessible::queryAccessibleInterface(&row)->text(QAccessible::Name), name);
    }

    void aTextLineIsReadAsItIsDrawn()
    {
        TextLine line(QStringLiteral("notas"), AppTextStyles::label());
        line.setUpperCase(true);
        line.setHeading(true);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&line);
        QCOMPARE(accessible->role(), QAccessible::Heading);
        // Given as "notas" but drawn in capitals, and the reader gets the drawn form for both the
        // name and the text.
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("NOTAS"));
        QCOMPARE(textOf(accessible), QStringLiteral("NOTAS"));
    }
};

QTEST_MAIN(TestPaintedText)
#include "test_painted_text.moc"

#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/field_prefix.h"
#include "ui/widgets/common/input_frame.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The line the field types on, as it last drew its text.
QRect typingLine(QLineEdit *field)
{
    QCoreApplication::processEvents();
    field->repaint();
    field->setCursorPosition(0);
    return field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

// The columns where `after` differs from `before` (what was drawn between).
QPair<int, int> changedColumns(const QImage &before, const QImage &after)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < qMin(before.width(), after.width()); ++x)
        for (int y = 0; y < qMin(before.height(), after.height()); ++y)
            if (before.pixel(x, y) != after.pixel(x, y)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

QImage drawn(QLineEdit *field)
{
    QCoreApplication::processEvents();
    return field->grab().toImage();
}

} // namespace

class TestFieldPrefix : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(AppFonts::loadAll(), QStringList());
        AppPalette::setCurrent(AppPalette::light());
    }

    // "$" and "+598" inside the box, before what is typed, on the typed
    // text's own line: in the kit's bare field inside its frame, in a field
    // that keeps its own frame, with or without a mark kept at its right end.
    void insideTheFieldBeforeTheTypedText_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("bare");
        QTest::addColumn<int>("rightMargin");
        QTest::newRow("price, bare") << "$" << true << 0;
        QTest::newRow("price, framed") << "$" << false << 0;
        QTest::newRow("phone with its blank, bare") << "+598 " << true << 0;
        QTest::newRow("phone, bare, a check mark at the end") << "+598" << true << 26;
        QTest::newRow("phone, framed, a check mark at the end") << "+54" << false << 26;
    }

    void insideTheFieldBeforeTheTypedText()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, bare);
        QFETCH(int, rightMargin);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit;
        field->setObjectName(QStringLiteral("campo"));
        field->setFont(AppTextStyles::body().font());
        if (bare) {
            InputFrame::makeBare(field);
            column->addWidget(new InputFrame(field));
        } else {
            column->addWidget(field);
        }
        field->setTextMargins(0, 0, rightMargin, 0);
        auto *shown = new FieldPrefix(field, prefix);
        window.resize(320, 90);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(shown->objectName(), QStringLiteral("campo-prefijo"));
        QCOMPARE(shown->text(), prefix.trimmed());
        QVERIFY(shown->isVisible());
        QVERIFY2(field->rect().contains(shown->geometry()),
                 qPrintable(QStringLiteral("prefix at %1,%2 %3x%4 in a field %5x%6")
                                .arg(shown->x()).arg(shown->y()).arg(shown->width()).arg(shown->height())
                                .arg(field->width()).arg(field->height())));
        // Drawn in the field, and the digits drawn after it, a blank's width
        // away (no focus: no cursor in the pictures).
        field->clearFocus();
        shown->setText(QString());
        const QImage bare0 = drawn(field);
        shown->setText(prefix);
        const QImage withPrefix = drawn(field);
        field->setText(QStringLiteral("9"));
        const QImage withDigit = drawn(field);
        field->clear();
        const auto [prefixFrom, prefixTo] = changedColumns(bare0, withPrefix);
        const auto [digitFrom, digitTo] = changedColumns(withPrefix, withDigit);
        QVERIFY2(prefixFrom >= 0 && digitFrom >= 0, "nothing drawn");
        QVERIFY2(digitFrom > prefixTo + 1,
                 qPrintable(QStringLiteral("the prefix is drawn from %1 to %2, the digit from %3").arg(prefixFrom).arg(prefixTo).arg(digitFrom)));
        QCOMPARE(field->textMargins().right(), rightMargin);
        QCOMPARE(field->textMargins().left(), shown->width());
        QVERIFY(shown->width() >= field->fontMetrics().horizontalAdvance(prefix.trimmed() + QLatin1Char(' ')));
        // On the typed text's line: same top, same height, so one baseline.
        QCOMPARE(shown->y(), typingLine(field).top());
        QCOMPARE(shown->height(), field->fontMetrics().height());

        // A click on it types into the field, from its start.
        QTest::mouseClick(shown, Qt::LeftButton, {}, shown->rect().center());
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("99"));
        QCOMPARE(field->text(), QStringLiteral("99"));
    }

    // A new font places it again; no text gives the room back, a text again
    // takes it.
    void followsTheFontAndGivesTheRoomBack()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit;
        column->addWidget(field);
        field->setTextMargins(0, 0, 20, 0);
        auto *shown = new FieldPrefix(field, QStringLiteral("$"));
        window.resize(320, 90);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int before = shown->width();
        field->setFont(AppTextStyles::displayLg().font());
        QVERIFY(shown->width() > before);
        QCOMPARE(shown->y(), typingLine(field).top());
        QCOMPARE(shown->height(), field->fontMetrics().height());

        shown->setText(QString());
        QVERIFY(!shown->isVisible());
        QCOMPARE(field->textMargins(), QMargins(0, 0, 20, 0));
        shown->setText(QStringLiteral("+54"));
        QVERIFY(shown->isVisible());
        QCOMPARE(field->textMargins().left(), shown->width());
        QCOMPARE(field->textMargins().right(), 20);
    }

    // The prefix shows once: a number typed with its own country code (or a
    // price with its "$") hides the field's, which comes back when the typed
    // text no longer carries it.
    void aTypedPrefixIsShownOnce_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("shown");
        QTest::newRow("national number") << "+598" << "99 123 456" << true;
        QTest::newRow("with the code") << "+598" << "+598 99 123 456" << false;
        QTest::newRow("code without its plus") << "+598" << "598 99 123 456" << false;
        QTest::newRow("code as 00") << "+598" << "00598 99 123 456" << false;
        QTest::newRow("code in pieces") << "+598" << "+5 98-99123456" << false;
        QTest::newRow("leading zero") << "+598" << "099 123 456" << true;
        QTest::newRow("Argentina's code") << "+54" << "54 11 2345 6789" << false;
        QTest::newRow("another country's code") << "+54" << "+598 99 123 456" << true;
        QTest::newRow("price") << "$" << "2500" << true;
        QTest::newRow("price with its sign") << "$" << "$ 2500" << false;
        QTest::newRow("nothing typed") << "+598" << "" << true;
    }

    void aTypedPrefixIsShownOnce()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, typed);
        QFETCH(bool, shown);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit;
        field->setFont(AppTextStyles::body().font());
        InputFrame::makeBare(field);
        column->addWidget(new InputFrame(field));
        auto *drawnPrefix = new FieldPrefix(field, prefix);
        window.resize(320, 90);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Typed key by key, as a person does.
        QTest::keyClicks(field, typed);
        QCOMPARE(drawnPrefix->isVisible(), shown);
        QCOMPARE(field->textMargins().left(), shown ? drawnPrefix->width() : 0);
        field->clear();
        QVERIFY(drawnPrefix->isVisible());
        QCOMPARE(field->textMargins().left(), drawnPrefix->width());
    }
};

QTEST_MAIN(TestFieldPrefix)
#include "test_field_prefix.moc"

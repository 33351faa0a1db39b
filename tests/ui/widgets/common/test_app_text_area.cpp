/*
 * Checks how AppTextArea sizes itself by lines, passes text in and out, and draws its frame. Each
 * case fills a Params struct, builds the field and, where layout or painting matters, puts it in a
 * RenderHost. A line is 24 px high and the frame adds 28 px of padding, and the expected heights
 * are built from these two numbers. Typing goes to editor(), the inner Qt widget, so key handling,
 * filters and callbacks run as they do for a user.
 */
#include "support/widget_render.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/text_controller.h"
#include "ui/widgets/common/text_line.h"

#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

using testing_support::RenderHost;

class TestAppTextArea : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Fonts come first because line heights and text widths depend on them.
        QCOMPARE(AppFonts::loadAll(), QStringList());
        AppPalette::setCurrent(AppPalette::light());
    }

    void oneLineFieldIgnoresMinLines()
    {
        AppTextArea::Params params;
        // The two limits contradict each other on purpose: the maximum wins and the minimum of 3
        // is cut to 1.
        params.minLines = 3;
        params.maxLines = 1;
        AppTextArea area(params);
        QVERIFY(area.isSingleLine());
        QCOMPARE(area.effectiveMinLines(), 1);
        // One line is edited in a QLineEdit. Fields with room for more use a QTextEdit, so a cast
        // of editor() must fit the line limits.
        QVERIFY(qobject_cast<QLineEdit *>(area.editor()));
        // 24 of text and 14 of padding above and below.
        QCOMPARE(area.frame()->height(), 24 + 28);
    }

    // The editor asks for no more height than the lines the field gives it,
    // so a page's layout never finds the field short.
    void theEditorFitsTheLinesItIsGiven_data()
    {
        QTest::addColumn<int>("minLines");
        QTest::addColumn<int>("maxLines");
        QTest::newRow("one line") << 1 << 1;
        QTest::newRow("two lines") << 2 << 2;
        QTest::newRow("one growing to four") << 1 << 4;
    }

    void theEditorFitsTheLinesItIsGiven()
    {
        QFETCH(int, minLines);
        QFETCH(int, maxLines);
        AppTextArea::Params params;
        params.hint = QStringLiteral("Nombre");
        params.minLines = minLines;
        params.maxLines = maxLines;
        auto *area = new AppTextArea(params);
        RenderHost host(area, Qt::white, 0);
        host.resize(300, 300);
        QCoreApplication::processEvents();
        QWidget *editor = area->editor();
        // An empty field has its smallest height: 24, 48 and 24 px for the three rows. The one
        // that may grow to four lines starts at one.
        QCOMPARE(editor->height(), minLines * 24);
        // A layout does not shrink a widget below its minimum hint, so a larger hint would push
        // the editor out of the room that the frame gives it.
        QVERIFY2(editor->minimumSizeHint().height() <= editor->height(),
                 qPrintable(QStringLiteral("%1 < %2").arg(editor->height()).arg(editor->minimumSizeHint().height())));
        QVERIFY(area->frame()->minimumSizeHint().height() <= area->frame()->height());
    }

    void growsFromMinToMaxLines()
    {
        AppTextArea::Params params;
        params.minLines = 2;
        params.maxLines = 4;
        auto *area = new AppTextArea(params);
        RenderHost host(area, Qt::white, 0);
        host.resize(300, 300);
        QCoreApplication::processEvents();
        QVERIFY(qobject_cast<QTextEdit *>(area->editor()));
        QCOMPARE(area->visibleLines(), 2);
        QCOMPARE(area->editor()->height(), 48);
        area->setText(QStringLiteral("uno\ndos\ntres"));
        // The new height is measured after the events raised by the text change have run.
        QCoreApplication::processEvents();
        QCOMPARE(area->visibleLines(), 3);
        QCOMPARE(area->editor()->height(), 72);
        // Seven lines against a limit of four: the field stops at 4 * 24 = 96 px of text, and the
        // frame at 96 + 28 = 124.
        area->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
        QCoreApplication::processEvents();
        QCOMPARE(area->visibleLines(), 4);
        QCOMPARE(area->frame()->height(), 4 * 24 + 28);
    }

    void unlimitedWithoutMaxLines()
    {
        AppTextArea::Params params;
        params.minLines = 1;
        auto *area = new AppTextArea(params);
        RenderHost host(area, Qt::white, 0);
        // Twelve lines need 12 * 24 + 28 = 316 px, so the host is made taller than the 300 used
        // above.
        host.resize(300, 600);
        area->setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"));
        QCoreApplication::processEvents();
        QCOMPARE(area->visibleLines(), 12);
    }

    void onChangedReceivesTheWholeText()
    {
        QStringList changes;
        AppTextArea::Params params;
        params.maxLines = 1;
        params.onChanged = [&changes](const QString &text) { changes << text; };
        auto *area = new AppTextArea(params);
        RenderHost host(area, Qt::white);
        area->editor()->setFocus();
        QTest::keyClicks(area->editor(), QStringLiteral("Hola"));
        // One call for each key, and each carries the full text so far, not just the new letter.
        QCOMPARE(changes, (QStringList{QStringLiteral("H"), QStringLiteral("Ho"), QStringLiteral("Hol"), QStringLiteral("Hola")}));
    }

    void labelAndFootnoteOnlyWhenGiven()
    {
        AppTextArea::Params params;
        params.hint = QStringLiteral("Escribí acá");
        auto *bare = new AppTextArea(params);
        RenderHost host(bare, Qt::white);
        // isVisible() is false for a child whose window is not shown, so the field has to be
        // hosted for the later checks to mean anything.
        QVERIFY(!bare->labelLine()->isVisible());
        QVERIFY(!bare->footnoteLine()->isVisible());
        QCOMPARE(static_cast<QTextEdit *>(bare->editor())->placeholderText(), QStringLiteral("Escribí acá"));

        params.label = QStringLiteral("Motivo");
        params.footnote = QStringLiteral("Opcional");
        // The same widget gets new Params, so the label and the footnote must appear in place
        // without the field being built again.
        bare->setParams(params);
        QVERIFY(bare->labelLine()->isVisible());
        QVERIFY(bare->footnoteLine()->isVisible());
        QCOMPARE(bare->labelLine()->style().weight(), 700);
        QCOMPARE(bare->labelLine()->style().size(), 15.0);
        QCOMPARE(bare->footnoteLine()->color(), ThemeColor(PaletteRole::textMuted));
        // The 8 px column gap.
        QCOMPARE(bare->frame()->y() - (bare->labelLine()->y() + bare->labelLine()->height()), 8);
    }

    void initialValueOrController()
    {
        AppTextArea::Params params;
        params.initialValue = QStringLiteral("inicial");
        AppTextArea own(params);
        QCOMPARE(own.text(), QStringLiteral("inicial"));

        // The test owns the controller and the field holds a pointer to it. Declared before bound,
        // it is destroyed after it.
        TextController controller(QStringLiteral("del controlador"));
        params.controller = &controller;
        AppTextArea bound(params);
        // params still carries "inicial", so this also shows that the controller's text wins over
        // initialValue.
        QCOMPARE(bound.text(), QStringLiteral("del controlador"));
        controller.setText(QStringLiteral("cambiado"));
        QCOMPARE(bound.text(), QStringLiteral("cambiado"));
        bound.editor()->setFocus();
        QTest::keyClicks(bound.editor(), QStringLiteral("!"));
        // Typing must reach the controller as well. The texts are compared with each other, so the
        // check does not depend on where the cursor stood when "!" was typed.
        QCOMPARE(controller.text(), bound.text());
        controller.clear();
        QCOMPARE(bound.text(), QString());
    }

    void filtersKeepWhatTheyAccept()
    {
        QStringList changes;
        AppTextArea::Params params;
        params.maxLines = 1;
        params.keyboardType = AppTextArea::KeyboardType::phone;
        // A filter gets the text before and after an edit and returns the one to keep. For "+59x8"
        // the x turns "+59" into "+59x", which does not match, so "+59" comes back; the 8 then
        // gives "+598".
        params.inputFormatters = {[](const QString &before, const QString &after) {
            static const QRegularExpression allowed(QStringLiteral("^[0-9 +]*$"));
            return allowed.match(after).hasMatch() ? after : before;
        }};
        params.onChanged = [&changes](const QString &t) { changes << t; };
        auto *area = new AppTextArea(params);
        RenderHost host(area, Qt::white);
        area->editor()->setFocus();
        QTest::keyClicks(area->editor(), QStringLiteral("+59x8"));
        QCOMPARE(area->text(), QStringLiteral("+598"));
        QCOMPARE(changes.last(), QStringLiteral("+598"));
        // The rejected text must not reach the callback even for a moment.
        QVERIFY(!changes.contains(QStringLiteral("+59x")));
    }

    void sendActionSubmitsOnEnter()
    {
        QStringList sent;
        AppTextArea::Params params;
        params.minLines = 1;
        params.maxLines = 5;
        params.textInputAction = AppTextArea::InputAction::send;
        params.onSubmitted = [&sent](const QString &t) { sent << t; };
        auto *area = new AppTextArea(params);
        RenderHost host(area, Qt::white);
        area->editor()->setFocus();
        QTest::keyClicks(area->editor(), QStringLiteral("Hola"));
        // Shift+Enter adds a line break even while plain Enter submits, so one message can hold
        // two lines.
        QTest::keyClick(area->editor(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(area->editor(), QStringLiteral("che"));
        QTest::keyClick(area->editor(), Qt::Key_Return);
        QCOMPARE(sent, QStringList{QStringLiteral("Hola\nche")});

        // Without the send action Enter starts a new line.
        params.textInputAction = AppTextArea::InputAction::unspecified;
        area->setParams(params);
        QTest::keyClick(area->editor(), Qt::Key_Return);
        QCOMPARE(sent.size(), 1);
        // Submitting did not clear the field and setParams kept the text, so the new line is added
        // after "Hola\nche".
        QCOMPARE(area->text(), QStringLiteral("Hola\nche\n"));
    }

    void frameShowsFocusAndError()
    {
        AppTextArea::Params params;
        params.maxLines = 1;
        auto *area = new AppTextArea(params);
        RenderHost host(area, QColor(0x80, 0x40, 0xC0));
        const AppPalette &p = AppPalette::light();
        // Drops any focus the editor got when it was shown, so that the first image has the
        // resting border.
        area->editor()->clearFocus();
        QImage image = host.grab();
        // Half the height keeps the samples on the straight part of the left side, away from the
        // corners.
        const int y = area->frame()->y() + area->frame()->height() / 2;
        QVERIFY2(y < image.height() && image.width() > 4, qPrintable(QStringLiteral("%1 in %2x%3").arg(y).arg(image.width()).arg(image.height())));
        // x = 0 is on the border and x = 3 is past it. The first check allows more difference
        // because an edge pixel may be blended.
        QVERIFY(testing_support::near(image.pixelColor(0, y), p.borderStrong, 3));
        QVERIFY(testing_support::near(image.pixelColor(3, y), p.surface));
        // Focus: 2 px of primary.
        area->editor()->setFocus();
        QVERIFY(area->frame()->editorHasFocus());
        image = host.grab();
        QVERIFY(testing_support::near(image.pixelColor(0, y), p.primary, 3));
        QVERIFY(testing_support::near(image.pixelColor(1, y), p.primary, 3));
        // The editor still has the focus here, so the danger colour must win over the primary one.
        area->frame()->setError(true);
        image = host.grab();
        QVERIFY(testing_support::near(image.pixelColor(0, y), p.danger, 3));
    }
};

QTEST_MAIN(TestAppTextArea)
#include "test_app_text_area.moc"

/*
 * Feeds an upload bar its parameters and compares the percentage text, the fill and what assistive
 * technology reads. The table test covers rounding, values outside 0 to 1 and a missing value,
 * which makes the bar indeterminate. The glide test changes the value of a living bar, first with
 * animations and then without.
 */
#include "ui/widgets/recording/upload_progress_bar.h"

#include "ui/widgets/common/text_line.h"

#include <QProgressBar>
#include <QTest>

class TestUploadProgressBar : public QObject
{
    Q_OBJECT

private slots:
    void showsThePercentageOfItsValue_data()
    {
        QTest::addColumn<std::optional<double>>("value");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<double>("shown");
        // Rounding touches the text alone: 0.333 reads 33% while the fill stays at 0.333, and
        // 0.666 reads 67%.
        QTest::newRow("a third") << std::optional<double>(0.333) << QStringLiteral("33%") << 0.333;
        QTest::newRow("rounded up") << std::optional<double>(0.666) << QStringLiteral("67%") << 0.666;
        // Values are clamped to 0 to 1 for both outputs, so 1.2 gives 100% and a fill of 1.0.
        QTest::newRow("over full") << std::optional<double>(1.2) << QStringLiteral("100%") << 1.0;
        QTest::newRow("below empty") << std::optional<double>(-0.5) << QStringLiteral("0%") << 0.0;
        QTest::newRow("indeterminate") << std::optional<double>() << QString() << 0.0;
    }
    void showsThePercentageOfItsValue()
    {
        QFETCH(std::optional<double>, value);
        QFETCH(QString, percent);
        QFETCH(double, shown);
        UploadProgressBar bar({value, PaletteRole::primary, QStringLiteral("3 de 9 minutos procesados")});
        bar.resize(300, 40);
        bar.show();
        auto *label = bar.findChild<TextLine *>(QStringLiteral("upload-progress-label"));
        auto *percentText = bar.findChild<TextLine *>(QStringLiteral("upload-progress-percent"));
        QCOMPARE(label->text(), QStringLiteral("3 de 9 minutos procesados"));
        QCOMPARE(bar.percentText(), percent);
        QCOMPARE(percentText->isVisible(), value.has_value());
        QCOMPARE(bar.isIndeterminate(), !value.has_value());
        QVERIFY(qAbs(bar.shownValue() - shown) < 1e-9);
        // Assistive technology: the label names the bar, the percentage is its value.
        auto *progress = qobject_cast<QProgressBar *>(bar.bar());
        QCOMPARE(progress->accessibleName(), QStringLiteral("3 de 9 minutos procesados"));
        QCOMPARE(progress->accessibleDescription(), percent);
        // A QProgressBar whose minimum and maximum are both 0 is in Qt's busy state, so a zero
        // maximum stands for a missing value.
        QCOMPARE(progress->maximum() == 0, !value.has_value());
    }

    void aNewValueGlidesFromTheOneShown()
    {
        // The environment may already switch animations off, which would make the value jump and
        // fail the halfway check.
        qunsetenv("HALVORA_NO_ANIMATIONS");
        UploadProgressBar bar({0.25, PaletteRole::primary, QStringLiteral("x")});
        QCOMPARE(bar.shownValue(), 0.25);
        bar.setParams({0.75, PaletteRole::primary, QStringLiteral("x")});
        // The wait has to end inside the glide, when the value has left 0.25 but not reached 0.75.
        QTest::qWait(120);
        QVERIFY(bar.shownValue() > 0.25 && bar.shownValue() < 0.75);
        QTRY_COMPARE_WITH_TIMEOUT(bar.shownValue(), 0.75, 2000);
        qputenv("HALVORA_NO_ANIMATIONS", "1");
        bar.setParams({0.5, PaletteRole::primary, QStringLiteral("x")});
        // Compared without running the event loop: with animations off, setParams itself must land
        // on the new value.
        QCOMPARE(bar.shownValue(), 0.5);
    }
};

QTEST_MAIN(TestUploadProgressBar)
#include "test_upload_progress_bar.moc"

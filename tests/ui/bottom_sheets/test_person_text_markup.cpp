// Texts that people typed (a form's name, a patient's answers) and the
// server's error texts reach the sheets, dialogs and tooltips as they are:
// every character shows, tags included, and every line break stays.

#include "ui/bottom_sheets/notice_sheet.h"
#include "ui/dialogs/placeholder_dialog.h"
#include "ui/widgets/common/desktop_icon_button.h"
#include "ui/widgets/common/plain_tool_tips.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

namespace {

enum class Place { sheetTitle, sheetDescription, dialogText, toolTip };

QWidget *build(Place place, const QString &text)
{
    if (place == Place::toolTip) {
        // A button whose tooltip names what it acts on ("Editar" and a
        // section's title, a patient's name).
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->addWidget(new DesktopIconButton({.tooltip = text, .onPressed = [] {}}), 0, Qt::AlignCenter);
        return page;
    }
    if (place == Place::dialogText) {
        core::DialogRequest request;
        request.title = QStringLiteral("No se pudo completar");
        request.description = text;
        return new PlaceholderDialog(QStringLiteral("basic"), request, [](core::DialogResponse) {});
    }
    core::SheetRequest request;
    // The patient's answers as the portal shows them: question, answer.
    request.title = place == Place::sheetTitle ? text : QStringLiteral("Admisión adultos");
    request.description =
        place == Place::sheetDescription ? QStringLiteral("¿Cómo te llamás?\n") + text : QStringLiteral("Sin respuestas");
    return new NoticeSheet(request, [](core::SheetResponse) {});
}

} // namespace

Q_DECLARE_METATYPE(Place)

class TestPersonTextMarkup : public QObject
{
    Q_OBJECT

private slots:
    void sheetsAndDialogsShowOthersTextsAsTheyAre_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        const QList<std::tuple<const char *, QString, int>> texts{
            {"markup", QStringLiteral("<b>Admisión</b> & <i>niños</i>"), 1},
            {"line break after a tag", QStringLiteral("Ana <i>Luz</i>\nSegunda línea\nTercera"), 3},
            {"emoji", QStringLiteral("Martín 😀 <3 🇺🇾"), 1},
        };
        const QList<std::pair<const char *, Place>> places{
            {"form name in a notice sheet", Place::sheetTitle},
            {"answers in a notice sheet", Place::sheetDescription},
            {"error in a dialog", Place::dialogText},
            {"name in a tooltip", Place::toolTip},
        };
        for (const auto &[placeName, place] : places)
            for (const auto &[textName, text, lines] : texts)
                QTest::addRow("%s, %s", placeName, textName) << place << text << lines;
    }

    void sheetsAndDialogsShowOthersTextsAsTheyAre()
    {
        QFETCH(Place, place);
        QFETCH(QString, text);
        QFETCH(int, lines);
        std::unique_ptr<QWidget> shown(build(place, text));
        shown->resize(480, 600);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        if (place == Place::toolTip) {
            PlainToolTips::install();
            auto *button = shown->findChild<DesktopIconButton *>();
            const QPoint middle = button->rect().center();
            QHelpEvent help(QEvent::ToolTip, middle, button->mapToGlobal(middle));
            QApplication::sendEvent(button, &help);
            QTRY_VERIFY(QToolTip::isVisible());
            QLabel *tip = nullptr;
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->objectName() == QStringLiteral("qtooltip_label") && window->isVisible())
                    tip = qobject_cast<QLabel *>(window);
            QVERIFY(tip);
            // What the tip shows, as a person reads it.
            QString read = tip->text();
            if (tip->textFormat() == Qt::RichText || (tip->textFormat() == Qt::AutoText && Qt::mightBeRichText(read))) {
                QTextDocument document;
                document.setHtml(read);
                read = document.toPlainText();
            }
            QCOMPARE(read, text);
            QToolTip::hideText();
            return;
        }
        QLabel *holder = nullptr;
        for (QLabel *label : shown->findChildren<QLabel *>())
            if (label->isVisible() && label->text().contains(text))
                holder = label;
        QVERIFY2(holder, "the text is on screen");
        QCOMPARE(holder->textFormat(), Qt::PlainText);
        // Every line break is kept: the label is as tall as its lines (plus
        // the question's line above the answers).
        const int own = place == Place::sheetDescription ? lines + 1 : lines;
        const int height = holder->heightForWidth(2000);
        QVERIFY2(height >= own * holder->fontMetrics().lineSpacing() - 1,
                 qPrintable(QStringLiteral("%1 px for %2 lines").arg(height).arg(own)));
    }
};

QTEST_MAIN(TestPersonTextMarkup)
#include "test_person_text_markup.moc"

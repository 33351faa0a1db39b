/*
 * Shows texts with tags, line breaks and emoji in the dialogs and checks that they can be read
 * unchanged. The data function crosses three places with three texts, giving nine rows. Each row
 * opens one dialog, waits for its button, looks for the text on screen, checks the format of the
 * labels that hold it and closes the dialog through that button.
 */
#include "core/dialog_service.h"
#include "ui/dialogs/dialog_type.h"

#include "support/app_services.h"
#include "support/person_walk.h"
#include "support/run_sync.h"

#include <QLabel>
#include <QTest>

using testing_support::AppServices;
using testing_support::PersonWalk;
using testing_support::start;

namespace {
// Where a dialog of the dialog service shows a text it did not write.
enum class Place { basicTitle, basicDescription, infoAlertDescription };
} // namespace

// Lets Place travel through addColumn and QFETCH, which store values by meta type; the macro has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Place)

// Names people typed (a patient in the public booking form) and the server's
// error texts reach the dialogs as they are: a person sees every character,
// tags included, and every line break.
class TestDialogMarkup : public QObject
{
    Q_OBJECT

private slots:
    void dialogsShowOthersTextsAsTheyAre_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("text");
        const QList<QPair<const char *, QString>> texts{
            {"markup", QStringLiteral("<b>Martín</b> & <i>Sofía</i>")},
            {"line break", QStringLiteral("Ana <Luz>\nSegunda línea")},
            {"emoji", QStringLiteral("Martín 😀 <3")},
        };
        const QList<QPair<const char *, Place>> places{
            {"name in a basic title", Place::basicTitle},
            {"error in a basic description", Place::basicDescription},
            {"error in an info alert", Place::infoAlertDescription},
        };
        for (const auto &[placeName, place] : places)
            for (const auto &[textName, text] : texts)
                QTest::addRow("%s, %s", placeName, textName) << place << text;
    }

    void dialogsShowOthersTextsAsTheyAre()
    {
        QFETCH(Place, place);
        QFETCH(QString, text);
        AppServices app;
        app.show();
        PersonWalk walk(&app.window);

        core::DialogRequest request;
        request.mainButtonTitle = QStringLiteral("Entendido");
        if (place == Place::basicTitle) {
            // The name sits inside a longer sentence, so the checks below look for labels that
            // contain the text, not ones equal to it.
            request.title = text + QStringLiteral(" todavía no pagó la seña.");
            request.description = QStringLiteral("Seña sin pagar");
        } else {
            request.title = QStringLiteral("No se pudo completar");
            request.description = text;
        }
        // The info alert goes through showCustomDialog with its type number, the other two places
        // through showDialog. Each way has its own button name, so the wait and the click below
        // depend on the place too.
        auto answer = place == Place::infoAlertDescription
                          ? start(app.dialogs->showCustomDialog(int(DialogType::infoAlert), request))
                          : start(app.dialogs->showDialog(request));
        const QString button = place == Place::infoAlertDescription ? QStringLiteral("info-alert-confirm")
                                                                    : QStringLiteral("dialog-main");
        QVERIFY2(walk.waitFor(button), qPrintable(walk.why()));

        QVERIFY2(walk.shows(text), qPrintable(walk.describe()));
        // With Qt's default AutoText a label guesses rich text from a bold tag and would swallow
        // it, so a visible label holding the text must be fixed to PlainText.
        for (QLabel *label : app.overlay->findChildren<QLabel *>())
            if (label->isVisible() && label->text().contains(text))
                QCOMPARE(label->textFormat(), Qt::PlainText);

        QVERIFY2(walk.click(button), qPrintable(walk.why()));
        QVERIFY(walk.waitFor([&] { return answer->done; }));
    }
};

QTEST_MAIN(TestDialogMarkup)
#include "test_dialog_markup.moc"

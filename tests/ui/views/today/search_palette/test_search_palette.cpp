// The patient search palette: folding and sorting of names, the eight
// results, the keys caught before the field, Escape, and a practice larger
// than one page of patients, against the stand-in back-end.
#include "support/geometry_check.h"
#include "support/today_rig.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/views/today/search_palette/search_palette_dialog.h"
#include "ui/views/today/search_palette/search_palette_dialog_model.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/notes/note_spinner.h"

#include <QApplication>
#include <cmath>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using models::PacienteListaDto;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;
using testing_support::TodayRig;

namespace {

using Answer = std::optional<core::DialogResponse>;

// The palette opened as the shell opens it, with its answer still to come.
struct OpenPalette {
    // Starts the request without waiting for its answer, because the answer only comes once the
    // palette closes. The overlay is then searched on each turn of the wait until the dialog is
    // among its children, and the predicate itself stores what it found. If it never appears, the
    // pointer stays null and loaded() reports false.
    explicit OpenPalette(TodayRig &rig)
    {
        core::DialogRequest request;
        request.barrierDismissible = true;
        answer = start(rig.app.dialogs->showCustomDialog(int(DialogType::searchPalette), request));
        spinUntil([&] { return (dialog = rig.app.overlay->findChild<SearchPaletteDialog *>()) != nullptr; });
    }

    // True once the model has stopped loading, whether the patients arrived or the read failed, so
    // a test that needs the patients also checks loadFailed(). The null test comes first because
    // the predicate dereferences the dialog.
    bool loaded() const
    {
        return dialog && spinUntil([this] { return !dialog->model()->loading(); }, 20000);
    }

    // Result rows carry their patient's id in the object name, after the prefix "search-palette-":
    // a row named "search-palette-p7" gives "p7". Rows the palette keeps but hides are left out. A
    // visible TapSurface with any other name of that shape would be counted too.
    QStringList shownIds() const
    {
        QStringList ids;
        for (TapSurface *row : dialog->findChildren<TapSurface *>(QRegularExpression(QStringLiteral("^search-palette-.+"))))
            if (row->isVisibleTo(dialog))
                ids.append(row->objectName().mid(int(qstrlen("search-palette-"))));
        return ids;
    }

    // Filled in when the dialog's task ends: done turns true and value then holds the Answer. That
    // Answer is itself an optional, hence the two steps, value->has_value() and then
    // (*value)->confirmed.
    std::shared_ptr<testing_support::Outcome<Answer>> answer;
    // Found in the overlay, not owned here. The tests stop using it once the answer is done, since
    // the palette is closed by then.
    SearchPaletteDialog *dialog = nullptr;
};

} // namespace

// QtTest runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". A test that opens the palette builds its own TodayRig first, so seeded patients
// and faults do not pass from one to the next, and the palette is destroyed before the rig it
// points into.
class TestSearchPalette : public QObject
{
    Q_OBJECT

private slots:
    // Rows pin the limits of the folding as well as what it does. Blanks inside a query are not
    // collapsed, so "jose  perez" with two spaces is not found in "jose perez". The letter ø has
    // no accent to split off in Unicode, so it stays and "soren" misses "Søren".
    void namesFoldAccentsAndCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        QTest::newRow("capitals without accent") << "José Pérez" << "JOSE" << true;
        QTest::newRow("accent in the query") << "José Pérez" << "péRez" << true;
        QTest::newRow("two spaces") << "José Pérez" << "jose  perez" << false;
        QTest::newRow("one space") << "José Pérez" << "jose perez" << true;
        QTest::newRow("eñe") << "Begoña Núñez" << "nunez" << true;
        QTest::newRow("cedilla") << "François Ça" << "francois ca" << true;
        QTest::newRow("ø kept") << "Søren Ås" << "soren" << false;
        QTest::newRow("ø matches ø") << "Søren Ås" << "søren" << true;
        QTest::newRow("surrounding blanks") << "Ana Sosa" << "  sosa " << true;
    }

    // Both sides go through normalize() and the query is looked for anywhere in the name. Only the
    // query is trimmed, and the test does it: "  sosa " becomes "sosa", which lies inside "ana
    // sosa".
    void namesFoldAccentsAndCase()
    {
        QFETCH(QString, name);
        QFETCH(QString, query);
        QFETCH(bool, matches);
        QCOMPARE(SearchPaletteDialogModel::normalize(name).contains(SearchPaletteDialogModel::normalize(query.trimmed())),
                 matches);
        // Every folded letter keeps its place: the text keeps its length.
        QCOMPARE(SearchPaletteDialogModel::normalize(name).size(), name.size());
    }

    // Compared by raw code points, "Álvaro" and "Ángela" would land after "Zoe", and "ana" after
    // the capitals. Folded, "ana lopez" comes before "angela paz" because a precedes g at the
    // third letter.
    void patientsSortAfterFolding()
    {
        QStringList names{"Beatriz Ruiz", "Álvaro Gómez", "Aaron Díaz", "ana López", "Ángela Paz", "Zoe Núñez"};
        // std::sort does not keep the order of equal elements. The six names fold to six different
        // keys, so the expected list is the only possible result.
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            return SearchPaletteDialogModel::normalize(a) < SearchPaletteDialogModel::normalize(b);
        });
        QCOMPARE(names, (QStringList{"Aaron Díaz", "Álvaro Gómez", "ana López", "Ángela Paz", "Beatriz Ruiz", "Zoe Núñez"}));
    }

    void atMostEightResultsAndTheKeysBeforeTheField()
    {
        TodayRig rig;
        // Twelve more patients whose names share "Martínez".
        rig.server().store().seedCaseload(150);
        // Opened after the seeding: the palette reads its list when it opens and typing only
        // filters that list, so patients added later would not be found.
        OpenPalette palette(rig);
        QVERIFY(palette.loaded());
        QVERIFY(!palette.dialog->model()->loadFailed());
        QLineEdit *field = palette.dialog->findChild<QLineEdit *>(QStringLiteral("search-palette-field"));
        QVERIFY(field);
        // Focus arrives through the event loop, so it is polled. Nothing here clicks the field:
        // the palette has to hand it the focus on its own.
        QTRY_VERIFY(field->hasFocus());

        QTest::keyClicks(field, QStringLiteral("martinez"));
        QTRY_COMPARE(palette.shownIds().size(), SearchPaletteDialogModel::maxResults);
        const QList<PacienteListaDto> results = palette.dialog->model()->results();
        // The query is already in folded form, so it can be compared as it is with the normalized
        // name, where "Martínez" reads "martinez".
        for (const PacienteListaDto &patient : results)
            QVERIFY(SearchPaletteDialogModel::normalize(patient.nombreCompleto()).contains(QStringLiteral("martinez")));
        // Down moves the highlight while the field keeps the focus; not past the last.
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(field, Qt::Key_Down);
        // The highlight counts from zero. Twelve presses from 0 would reach 12, so stopping at 7
        // shows the limit at the eighth row.
        QCOMPARE(palette.dialog->model()->highlight(), SearchPaletteDialogModel::maxResults - 1);
        // The arrow keys are sent to the field, yet its text must come out untouched.
        QCOMPARE(field->text(), QStringLiteral("martinez"));
        QTest::keyClick(field, Qt::Key_Up);
        QCOMPARE(palette.dialog->model()->highlight(), SearchPaletteDialogModel::maxResults - 2);
        // Typing puts it back on the first.
        QTest::keyClick(field, Qt::Key_Backspace);
        // Removing one letter leaves "martine", a changed query, so the highlight leaves row 6 for
        // row 0.
        QCOMPARE(palette.dialog->model()->highlight(), 0);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(field, Qt::Key_Up);
        // Up on the first row neither goes below zero nor wraps round to the last.
        QCOMPARE(palette.dialog->model()->highlight(), 0);
        QTest::keyClick(field, Qt::Key_Down);
        // One Down moves to the second row, so the answer cannot pass by merely returning the
        // first result. The id is read before Return because that key closes the palette.
        const QString chosen = palette.dialog->model()->highlightedPatient()->id();
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(spinUntil([&] { return palette.answer->done; }));
        QVERIFY(palette.answer->value->has_value());
        QVERIFY((*palette.answer->value)->confirmed);
        // The response carries the patient's id as its data, not the whole patient.
        QCOMPARE((*palette.answer->value)->data.toString(), chosen);
    }

    void escapeClosesWithoutAnAnswerAndNothingMatchesIsSaid()
    {
        TodayRig rig;
        OpenPalette palette(rig);
        QVERIFY(palette.loaded());
        QLineEdit *field = palette.dialog->findChild<QLineEdit *>(QStringLiteral("search-palette-field"));
        // Counted after the load has ended, so that any later request must come from the typing.
        const int listRequests = int(rig.gets("/api/app/pacientes").size());
        QTest::keyClicks(field, QStringLiteral("zzzz"));
        auto *message = palette.dialog->findChild<TextLine *>(QStringLiteral("search-palette-message"));
        QTRY_VERIFY(message->isVisibleTo(palette.dialog));
        QCOMPARE(message->text(), QStringLiteral("Ningún paciente coincide con “zzzz”."));
        // Typing filters what was loaded; nothing is sent.
        QCOMPARE(int(rig.gets("/api/app/pacientes").size()), listRequests);
        // With no row to choose, Return must leave the palette open. Had it answered, the response
        // checked below would be confirmed.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(spinUntil([&] { return palette.answer->done; }));
        // Escape still yields a response; what marks it as a dismissal is confirmed being false
        // and the data being an invalid QVariant.
        QVERIFY(palette.answer->value->has_value());
        QVERIFY(!(*palette.answer->value)->confirmed);
        QVERIFY(!(*palette.answer->value)->data.isValid());
    }

    void everyPatientIsFoundBeyondTheFirstPage()
    {
        TodayRig rig;
        // With pages of 100, 250 patients need three requests, starting at none, 100 and 200.
        rig.server().store().seedCaseload(250);
        OpenPalette palette(rig);
        QVERIFY(palette.loaded());
        const QList<DevRequest> pages = rig.gets("/api/app/pacientes");
        QVERIFY(pages.size() >= 3);
        // The first page is asked for without SkipCount rather than with a zero.
        QVERIFY(!pages.first().queryValue(QStringLiteral("SkipCount")));
        QCOMPARE(pages.at(1).queryValue(QStringLiteral("SkipCount")), std::optional<QString>(QStringLiteral("100")));
        QCOMPARE(pages.at(2).queryValue(QStringLiteral("SkipCount")), std::optional<QString>(QStringLiteral("200")));
        const int total = int(palette.dialog->model()->patients().size());
        // A lower bound, because the store may hold patients besides the seeded ones.
        QVERIFY(total >= 250);
        // The name that sorts last is found.
        const PacienteListaDto last = palette.dialog->model()->patients().last();
        QLineEdit *field = palette.dialog->findChild<QLineEdit *>(QStringLiteral("search-palette-field"));
        // The whole name is set at once, and the check looks for the id among the rows rather than
        // for a single row, since namesakes would match as well.
        field->setText(last.nombreCompleto());
        QTRY_VERIFY(palette.shownIds().contains(last.id()));
        // Sorted by folded name.
        const QList<PacienteListaDto> &all = palette.dialog->model()->patients();
        // Neighbours are compared from the second patient on. Equal folded names are allowed,
        // hence <= and not <.
        for (qsizetype i = 1; i < all.size(); ++i)
            QVERIFY(SearchPaletteDialogModel::normalize(all.at(i - 1).nombreCompleto())
                    <= SearchPaletteDialogModel::normalize(all.at(i).nombreCompleto()));
    }

    void aFailedLoadSaysSo()
    {
        TodayRig rig;
        // Set before the palette opens, since opening is what sends the request.
        rig.faults().status("/api/app/pacientes", 500);
        OpenPalette palette(rig);
        QVERIFY(palette.loaded());
        QVERIFY(palette.dialog->model()->loadFailed());
        auto *message = palette.dialog->findChild<TextLine *>(QStringLiteral("search-palette-message"));
        QTRY_COMPARE(message->text(), QStringLiteral("No se pudo cargar la lista de pacientes."));
    }

    // A list that could not be read offers "Reintentar" (offline as much as
    // with the server failing); one that fails again says when it tried, and
    // the next one that works shows the patients.
    void aFailedLoadOffersARetryThatSaysItTried()
    {
        TodayRig rig;
        // The fault covers two requests: the opening load and the first retry fail, and the second
        // retry gets through.
        rig.faults().status("/api/app/pacientes", 500, 2);
        OpenPalette palette(rig);
        QVERIFY(palette.loaded());
        QVERIFY(palette.dialog->model()->loadFailed());
        auto *retry = palette.dialog->findChild<QWidget *>(QStringLiteral("search-palette-retry"));
        QVERIFY(retry);
        QTRY_VERIFY(retry->isVisible());
        auto *detail = palette.dialog->findChild<TextLine *>(QStringLiteral("search-palette-detail"));
        // After a first failure there is no earlier attempt to speak of, so the detail must not
        // claim one yet.
        QVERIFY(detail && !detail->text().contains(QStringLiteral("Lo intentamos de nuevo")));
        QTest::mouseClick(retry, Qt::LeftButton);
        // Waits for the count of failures in a row to reach two. Waiting for loading() to be false
        // would prove nothing, as it is already false from the first failure.
        QVERIFY(spinUntil([&] { return palette.dialog->model()->pageLoadFailuresInRow() == 2; }));
        QVERIFY(palette.loaded());
        QTRY_VERIFY(detail->text().contains(QStringLiteral("Lo intentamos de nuevo a las ")));
        QVERIFY(retry->isVisible());
        // Checked at this point because the detail now shows its longer text with the time of the
        // retry.
        QVERIFY_GEOMETRY(palette.dialog);
        QTest::mouseClick(retry, Qt::LeftButton);
        // Both conditions are needed: not loading is also true after a failure, and only the two
        // together say that the retry ended well.
        QVERIFY(spinUntil([&] { return !palette.dialog->model()->loading() && !palette.dialog->model()->loadFailed(); }));
        QTRY_VERIFY(!palette.shownIds().isEmpty());
        QVERIFY(!retry->isVisible());
    }

    // While the patients load, the kit's turning arc stands where the results go.
    void loadingShowsTheKitsSpinner()
    {
        // Declared before the rig, so the light theme is in place when the widgets are built and
        // goes away after them.
        testing_support::ScreenTheme theme(false);
        TodayRig rig;
        // Keeps the answer back long enough for the spinner to be seen and photographed. The
        // checks from here to the screenshot all need the load to be still running.
        rig.faults().delay("/api/app/pacientes", 1500);
        rig.app.window.resize(1280, 800);
        // The overlay is given the window's new rectangle by hand, so the palette is placed for
        // that size from the start.
        rig.app.overlay->setGeometry(rig.app.window.rect());
        OpenPalette palette(rig);
        QVERIFY(palette.dialog->model()->loading());
        auto *spinner = palette.dialog->findChild<NoteSpinner *>(QStringLiteral("search-palette-spinner"));
        QVERIFY(spinner);
        QTRY_VERIFY(spinner->isVisible());
        QVERIFY(palette.dialog->findChildren<QProgressBar *>().isEmpty());
        QTest::qWait(400);
        QVERIFY(!testing_support::saveScreen(&rig.app.window, QStringLiteral("search-palette-loading-desktop-light")).isEmpty());
        QVERIFY(palette.loaded());
        QTRY_VERIFY(!spinner->isVisible());
    }

    // The palette is as tall as what it shows, growing and shrinking as the
    // query changes: no empty band under one result or under the message, and
    // eight results without scrolling. "" stands for the first patient's name.
    void thePaletteFitsWhatItShows_data()
    {
        // The queries are typed one after another into the same palette, and "results" is the
        // number of rows expected after the last one. The earlier query only sets the height the
        // palette has to grow or shrink from.
        QTest::addColumn<QStringList>("queries");
        QTest::addColumn<int>("results");
        QTest::newRow("one result") << QStringList{QString()} << 1;
        QTest::newRow("eight after one") << QStringList{QString(), QStringLiteral("martinez")}
                                         << int(SearchPaletteDialogModel::maxResults);
        QTest::newRow("nothing after eight") << QStringList{QStringLiteral("martinez"), QStringLiteral("zzzz")} << 0;
        QTest::newRow("one after eight") << QStringList{QStringLiteral("martinez"), QString()} << 1;
    }

    void thePaletteFitsWhatItShows()
    {
        QFETCH(QStringList, queries);
        QFETCH(int, results);
        TodayRig rig;
        rig.server().store().seedCaseload(150);
        rig.app.window.resize(1280, 800);
        OpenPalette palette(rig);
        QVERIFY(palette.loaded());
        QLineEdit *field = palette.dialog->findChild<QLineEdit *>(QStringLiteral("search-palette-field"));
        // Each query gets a short wait so the palette takes the height for it before the next one
        // starts. Without it the steps could merge and the change of height would go untested.
        for (const QString &query : std::as_const(queries)) {
            field->clear();
            QTest::keyClicks(field, query.isEmpty() ? palette.dialog->model()->patients().first().nombreCompleto() : query);
            QTest::qWait(50);
        }
        QTRY_COMPARE(int(palette.shownIds().size()), results);
        // What is shown last: the last result, or the message with its margin.
        QWidget *last = palette.dialog->findChild<TextLine *>(QStringLiteral("search-palette-message"))->parentWidget();
        // Later visible rows replace earlier ones, so this ends on the last visible row in child
        // order. With no results the message's parent stays as the last thing shown.
        for (TapSurface *row : palette.dialog->findChildren<TapSurface *>(QRegularExpression(QStringLiteral("^search-palette-.+"))))
            if (row->isVisibleTo(palette.dialog))
                last = row;
        QVERIFY(last->isVisibleTo(palette.dialog));
        // Distance from the bottom edge of the last widget to the bottom of the palette, both in
        // the palette's coordinates. If the widget starts at 300 and is 56 high, its bottom is at
        // 356, and a palette of 364 leaves 8. It is a lambda so that the polling below measures
        // afresh each time.
        const auto gapBelow = [&] {
            return palette.dialog->height() - last->mapTo(palette.dialog, QPoint(0, last->height())).y();
        };
        // A negative gap would mean the last line runs past the palette's edge; more than 16 would
        // be the empty band.
        QTRY_VERIFY2(gapBelow() >= 0 && gapBelow() <= 16,
                     qPrintable(QStringLiteral("%1 px under the last line, the palette %2 px high")
                                    .arg(gapBelow())
                                    .arg(palette.dialog->height())));
        QVERIFY(palette.dialog->height() <= SearchPaletteDialog::kMaxHeight);
        auto *scroll = palette.dialog->findChild<QScrollArea *>();
        // A scroll bar whose maximum is 0 has nowhere to go: the whole content fits in the view.
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    }

    // The field stays where the therapist looks and points while the list
    // under it grows, shrinks or turns into a message, at every window size
    // the shell opens the palette in; the palette stands in the upper part
    // of the window, its top where its tallest frame would stand at -0.6.
    void theFieldStaysPutWhileResultsChange_data()
    {
        QTest::addColumn<QSize>("size");
        for (const QSize size : testing_support::screenSizes())
            QTest::newRow(qPrintable(testing_support::sizeName(size))) << size;
    }

    void theFieldStaysPutWhileResultsChange()
    {
        QFETCH(QSize, size);
        TodayRig rig;
        rig.server().store().seedCaseload(150);
        rig.app.window.resize(size);
        rig.app.overlay->setGeometry(rig.app.window.rect());
        OpenPalette palette(rig);
        QVERIFY(palette.loaded());
        QLineEdit *field = palette.dialog->findChild<QLineEdit *>(QStringLiteral("search-palette-field"));
        // The dialog's entrance runs on real time.
        QTest::qWait(600);
        // The tallest frame is the smaller of the palette's own limit and nine tenths of the
        // window. For a window 800 high the second bound is 720.
        const int tallest = qMin(SearchPaletteDialog::kMaxHeight, int(size.height() * 0.9));
        // An alignment of -0.6 on a scale from -1 to 1 leaves (1 - 0.6) / 2 = 0.2 of the free
        // height above. If the tallest frame were 720 in a window of 800, the top would be at 80 *
        // 0.2 = 16. The actual height of the palette plays no part, which is what keeps the field
        // still.
        QCOMPARE(palette.dialog->mapTo(&rig.app.window, QPoint(0, 0)).y(),
                 int(std::lround((size.height() - tallest) * 0.2)));
        const QString firstName = palette.dialog->model()->patients().first().nombreCompleto();
        // Takes the list through one patient, several, the message and the empty query, without
        // reopening the palette in between.
        for (const QString &query : {firstName, QStringLiteral("martinez"), QStringLiteral("zzzz"), QString()}) {
            QVERIFY_NO_FAULTS(testing_support::movesDuringFaults(
                field,
                [&] {
                    field->clear();
                    QTest::keyClicks(field, query);
                    // The wait belongs inside the watched action: a resize that comes a moment
                    // after the typing has to count as a move too.
                    QTest::qWait(50);
                },
                QStringLiteral("typing \"%1\"").arg(query)));
        }
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // Three sizes in two themes give six rows; each row takes two pictures, one for each
        // query.
        for (const QSize size : {QSize(800, 800), QSize(1280, 800), QSize(1440, 900)})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(testing_support::screenName(QStringLiteral("search-palette"), size, dark)))
                    << size << dark;
    }

    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        TodayRig rig;
        rig.app.window.resize(size);
        rig.app.overlay->setGeometry(rig.app.window.rect());
        OpenPalette palette(rig);
        QVERIFY(palette.loaded());
        QLineEdit *field = palette.dialog->findChild<QLineEdit *>(QStringLiteral("search-palette-field"));
        for (const QString &query : {QStringLiteral("ma"), QStringLiteral("mart")}) {
            field->clear();
            QTest::keyClicks(field, query);
            QTRY_VERIFY(!palette.shownIds().isEmpty());
            // The dialog's entrance fade runs on real time.
            QTest::qWait(600);
            QVERIFY_GEOMETRY(palette.dialog);
            // The query goes into the picture's name, so the second one does not overwrite the
            // first.
            const QString name = QStringLiteral("search-palette-") + query;
            QVERIFY(!testing_support::saveScreen(&rig.app.window, testing_support::screenName(name, size, dark)).isEmpty());
        }
        // Closing the palette and waiting for its answer lets the pending task end while the rig
        // is still alive.
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(spinUntil([&] { return palette.answer->done; }));
    }
};

// Widgets need a QApplication before any of them is built. qExec returns the number of failed
// tests, so the process ends with 0 only when all passed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestSearchPalette test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_search_palette.moc"

/*
 * Checks that Qt's own texts, and the file dialogs built from them, read in Spanish under an
 * English locale. main sets that locale and LANGUAGE before it constructs Application, and the
 * tests then share the translators that object installed. Some tests look strings up directly
 * through QCoreApplication::translate; others show Qt's widget-based file dialog and read its
 * labels, list model, header or geometry. Save dialogs come from DesktopFilePicker, either
 * straight from newDialog or through pickSavePath, which runs until the dialog is rejected. Folder
 * listings and layout settle in the event loop, so checks that depend on them wait first.
 */
#include "app/application.h"
#include "platform/desktop_pickers.h"
#include "support/geometry_check.h"
#include "support/run_sync.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

// Qt's own texts in Spanish whatever the system's language: the program
// object installs Qt's catalogue when it is made.
class TestPlatformTranslation : public QObject
{
    Q_OBJECT

private slots:
    void qtsOwnTextsReadInSpanish()
    {
        // translate returns the source text when no translator holds the entry, so a catalogue
        // that failed to load shows up here as "&Open" against "&Abrir".
        QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Abrir"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Ver en:"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    }

    void theFileDialogsButtonsSayAbrirAndCancelar()
    {
        QFileDialog dialog(nullptr, QStringLiteral("Probar con archivo WAV"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QStringList texts;
        for (QAbstractButton *button : buttons->buttons())
            texts << button->text().remove(QLatin1Char('&'));
        // Button order follows the platform's dialog layout, so the texts are sorted to compare
        // the same everywhere.
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("Abrir"), QStringLiteral("Cancelar")}));
    }

    // Our words where Qt's catalogue speaks Spain's Spanish or English.
    void theFileDialogSpeaksRioplatense_data()
    {
        // The column names must match the QFETCH names in the test below, and each row streams its
        // values in this order.
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        // The source is the lookup key and must match Qt's text exactly, ampersand and line break
        // included; a key that differs comes back untranslated.
        QTest::newRow("file name") << "QFileDialog" << "File &name:" << "&Nombre del archivo:";
        QTest::newRow("files of type") << "QFileDialog" << "Files of type:" << "Archivos de tipo:";
        QTest::newRow("hidden files") << "QFileDialog" << "Show &hidden files" << "Mostrar archivos &ocultos";
        // No file name is filled in here, so the translation has to keep its %1 for the dialog to
        // replace.
        QTest::newRow("replace") << "QFileDialog" << "%1 already exists.\nDo you want to replace it?"
                                 << "El archivo %1 ya existe.\n¿Querés reemplazarlo?";
        QTest::newRow("folder kind") << "QAbstractFileIconProvider" << "Folder" << "Carpeta";
        // What we do not hold still comes from Qt's catalogue.
        QTest::newRow("Qt's own") << "QFileDialog" << "Look in:" << "Ver en:";
    }
    void theFileDialogSpeaksRioplatense()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        // The temporary byte arrays last until the end of the full expression, so both pointers
        // stay valid during the lookup.
        QCOMPARE(QCoreApplication::translate(context.toLatin1().constData(), source.toUtf8().constData()), expected);
    }

    void theSaveDialogShowsSpanishWordsAndDates()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("turnos")));
        QFileDialog *dialog = DesktopFilePicker::newDialog(nullptr, QStringLiteral("Guardar el turno"),
                                                           folder.filePath(QStringLiteral("turno.ics")),
                                                           DesktopFilePicker::filterFor({QStringLiteral("ics")}));
        // The labels and the tree view are found as child widgets, which exist only in Qt's own
        // dialog, so the native one is turned off before opening.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        // open() returns at once, unlike exec(), so the test can go on inspecting the visible
        // dialog.
        dialog->open();
        QStringList labels;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            labels << label->text();
        QVERIFY2(labels.contains(QStringLiteral("&Nombre del archivo:")), qPrintable(labels.join(u'|')));
        QVERIFY2(labels.contains(QStringLiteral("Archivos de tipo:")), qPrintable(labels.join(u'|')));
        // Leaving out the first letter catches both "Fichero" and "fichero" with a case-sensitive
        // search.
        for (const QString &label : labels)
            QVERIFY2(!label.contains(QStringLiteral("ichero")), qPrintable(label));
        auto *view = dialog->findChild<QTreeView *>();
        QVERIFY(view);
        QAbstractItemModel *model = view->model();
        // The file system model lists the folder in the background, so the count starts at 0 and
        // is polled until the single subfolder appears.
        QTRY_COMPARE(model->rowCount(view->rootIndex()), 1);
        const QModelIndex row = model->index(0, 0, view->rootIndex());
        QCOMPARE(row.data().toString(), QStringLiteral("turnos"));
        // In Qt's file system model column 2 is the type and column 3 the modification date.
        QCOMPARE(row.siblingAtColumn(2).data().toString(), QStringLiteral("Carpeta"));
        // Day, month and year in numbers, as Argentina writes them: no English month.
        const QString modified = row.siblingAtColumn(3).data().toString();
        // Anchored at both ends: "5/3/26 9:07" passes, while "Mar 5, 2026", a four-digit year or a
        // trailing "AM" fails.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{2} \\d{1,2}:\\d{2}$")).match(modified).hasMatch(),
                 qPrintable(modified));
        dialog->close();
    }

    // The calendar file's dialog as the patient meets it: every column
    // heading whole in Spanish ("Última modificación" is longer than the
    // English heading Qt sizes the column for).
    void theSaveDialogsHeadingsAreWhole()
    {
        DesktopFilePicker picker;
        auto saved = testing_support::start(picker.pickSavePath(QStringLiteral("Guardar el turno"),
                                                                QStringLiteral("turno.ics"), {QStringLiteral("ics")}));
        QFileDialog *dialog = nullptr;
        // pickSavePath doesn't hand out its dialog, so it is looked for among the visible
        // top-level widgets while the event loop runs.
        QVERIFY(testing_support::spinUntil([&] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *open = qobject_cast<QFileDialog *>(widget); open && open->isVisible())
                    dialog = open;
            return dialog != nullptr;
        }));
        // The column headings belong to the detail view, so it is selected before anything is
        // measured.
        dialog->setViewMode(QFileDialog::Detail);
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        QHeaderView *header = view->header();
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const QString heading = header->model()->headerData(column, Qt::Horizontal).toString();
            // The section must be strictly wider than its text: a 130-pixel heading needs at least
            // 131.
            QVERIFY2(header->sectionSize(column) > header->fontMetrics().horizontalAdvance(heading),
                     qPrintable(QStringLiteral("\"%1\" is cut").arg(heading)));
            // A section at 300 that is 120 wide ends at 420, which fits a 420-pixel viewport but
            // not one of 419.
            QVERIFY2(header->sectionViewportPosition(column) + header->sectionSize(column) <= view->viewport()->width(),
                     qPrintable(QStringLiteral("\"%1\" runs past the list").arg(heading)));
        }
        dialog->reject();
        // Rejecting the dialog ends the pick; waiting for it keeps the local picker alive until
        // the started task is done.
        QVERIFY(testing_support::spinUntil([&] { return saved->done; }));
    }

    // The calendar file's dialog in the program's look, over a narrow and a
    // wide window in both themes: never wider than the window, its name and
    // type rows and its buttons whole, in Spanish.
    void theSaveDialogFitsItsWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // Two sizes by two themes give four rows, each with its own tag.
        for (const QSize &size : {QSize(420, 800), QSize(1280, 800)})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(testing_support::sizeName(size) + (dark ? "-dark" : "-light"))) << size << dark;
    }
    void theSaveDialogFitsItsWindow()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile existing(folder.filePath(QStringLiteral("Sesión con Lucía Fernández, 17 dic 2026.ics")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        QWidget window;
        window.resize(size);
        window.show();
        QFileDialog *dialog = DesktopFilePicker::newDialog(&window, QStringLiteral("Guardar el turno para tu calendario"),
                                                           folder.filePath(QStringLiteral("turno.ics")),
                                                           DesktopFilePicker::filterFor({QStringLiteral("ics")}));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->open();
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 1);
        // Lets pending layout and resize events run, so the widths below are the settled ones.
        QCoreApplication::processEvents();
        QVERIFY(dialog->width() <= size.width());
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name && name->width() > name->fontMetrics().horizontalAdvance(QStringLiteral("Turno 17 dic 2026.ics")));
        auto *type = dialog->findChild<QWidget *>(QStringLiteral("fileTypeCombo"));
        // The combo must exceed its text by more than 30 pixels: a 120-pixel text needs a width of
        // at least 151.
        QVERIFY(type && type->width() > type->fontMetrics().horizontalAdvance(QStringLiteral("Calendario (*.ics)")) + 30);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        for (QAbstractButton *button : buttons->buttons()) {
            // A button's position is relative to its parent, so its corner is mapped into the
            // dialog's coordinates before the bounds check. In a 420-pixel dialog, an 80-pixel
            // button at 350 would end at 430 and fail.
            const QRect place(button->mapTo(dialog, QPoint()), button->size());
            QVERIFY2(dialog->rect().contains(place), qPrintable(button->text()));
            // A layout short of room can squeeze a button below its size hint, which would cut its
            // text.
            QVERIFY(button->width() >= button->sizeHint().width());
        }
        QVERIFY(!testing_support::saveScreen(dialog, testing_support::screenName(QStringLiteral("calendar-save-dialog"),
                                                                                 size, dark))
                     .isEmpty());
        dialog->close();
    }
};

int main(int argc, char **argv)
{
    // An English system: the program still speaks Spanish.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Both settings must come before Application is constructed, because the catalogue is
    // installed then.
    qputenv("LANGUAGE", "en");
    Application application(argc, argv);
    TestPlatformTranslation test;
    // qExec returns the number of failed tests, which becomes the exit code, so zero means
    // success.
    return QTest::qExec(&test, argc, argv);
}

#include "test_platform_translation.moc"

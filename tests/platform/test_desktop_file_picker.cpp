// The desktop's file dialog behind the file picker, answered by the test as
// the therapist would: the WAV filter, one chosen path handed over unread,
// and a cancelled dialog giving nothing; every dialog opens in the person's
// folder, wide enough for its columns.
#include "core/dialog_service.h"
#include "core/service_locator.h"
#include "platform/desktop_pickers.h"
#include "support/overlay_window.h"
#include "support/run_sync.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using testing_support::spinUntil;
using testing_support::start;

namespace {

// The picker doesn't hand its dialog to the test, so it is looked up among the application's
// top-level widgets. The visibility check skips a dialog that is closed but not yet destroyed,
// which matters where a test goes through several in a row. Null means none is open, so callers
// can poll this until one appears.
QFileDialog *openDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The program's own dialog open over `window`, with its title; null when none.
QWidget *ownDialog(QWidget *window, QString *title = nullptr)
{
    // `title` is written only when a visible dialog is found; otherwise the caller's string keeps
    // its earlier text.
    for (QWidget *content : window->findChildren<QWidget *>(QStringLiteral("dialog-basic-content")))
        if (content->isVisible()) {
            if (title)
                *title = content->findChild<QLabel *>(QStringLiteral("dialog-title"))->text();
            return content;
        }
    return nullptr;
}

// QFileDialog can ask about overwriting with a QMessageBox of its own. One that shows would mean
// the person is asked twice, since the program puts its own question.
bool qtsOwnQuestionShows()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(widget) && widget->isVisible())
            return true;
    return false;
}

// Whether `child` lies whole inside `outer`.
bool inside(const QWidget *child, const QWidget *outer)
{
    // The child's corner is first mapped into `outer`'s coordinates, which needs `outer` to be an
    // ancestor of `child`. In an `outer` 400 wide, a child at x 390 that is 20 wide ends at 410,
    // so the answer is false.
    return outer->rect().contains(QRect(child->mapTo(outer, QPoint()), child->size()));
}

} // namespace

// Drives real QFileDialog widgets. A pick is asynchronous: `start` returns an outcome at once, the
// test spins until the dialog shows, answers it, and spins again until the outcome is done. Parts
// such as "fileNameEdit", "fileTypeCombo" and "treeView" are found by the object names Qt gives
// them in its widget-based dialog, so these tests can't work with a native system dialog.
class TestDesktopFilePicker : public QObject
{
    Q_OBJECT

private slots:
    // The type line names the kind of file, never the dialog's title again.
    void theFilterNamesTheKindOfFile_data()
    {
        // The label depends on the whole set of extensions: jpg with jpeg is one kind and keeps
        // its format's name, while jpg with png and heic becomes the general "Imágenes". An
        // unknown extension is shown in capitals, and an empty list lets every file through. The
        // patterns keep the order of the list.
        QTest::addColumn<QStringList>("extensions");
        QTest::addColumn<QString>("filter");
        QTest::newRow("calendar") << QStringList{"ics"} << QStringLiteral("Calendario (*.ics)");
        QTest::newRow("audio") << QStringList{"wav"} << QStringLiteral("Audio WAV (*.wav)");
        QTest::newRow("one kind, two spellings") << QStringList{"jpg", "jpeg"} << QStringLiteral("Imagen JPEG (*.jpg *.jpeg)");
        QTest::newRow("photos") << QStringList{"jpg", "png", "heic"} << QStringLiteral("Imágenes (*.jpg *.png *.heic)");
        QTest::newRow("scanned notes") << QStringList{"jpg", "jpeg", "png", "pdf"}
                                       << QStringLiteral("Imágenes y documentos PDF (*.jpg *.jpeg *.png *.pdf)");
        QTest::newRow("unknown") << QStringList{"xyz"} << QStringLiteral("Archivo XYZ (*.xyz)");
        QTest::newRow("anything") << QStringList{} << QStringLiteral("Todos los archivos (*)");
    }
    void theFilterNamesTheKindOfFile()
    {
        QFETCH(QStringList, extensions);
        QFETCH(QString, filter);
        QCOMPARE(DesktopFilePicker::filterFor(extensions), filter);
    }

    void aFileNameIsUsableOnlyWithoutWildcardsOrSeparators_data()
    {
        // The rows have no platform switch, so a colon or a backslash is refused on each system
        // the test runs on, even where the file system would take it. Brackets stay usable. A tab,
        // blanks alone and ".." are refused as well, though they hold none of the visible marks
        // above them.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("usable");
        QTest::newRow("plain") << QStringLiteral("turno-17-dic.ics") << true;
        QTest::newRow("spaces and accents") << QStringLiteral("sesión con Lucía.ics") << true;
        QTest::newRow("brackets") << QStringLiteral("turno [copia].ics") << true;
        QTest::newRow("star") << QStringLiteral("*.ics") << false;
        QTest::newRow("question mark") << QStringLiteral("turno?.ics") << false;
        QTest::newRow("colon") << QStringLiteral("turno 10:00.ics") << false;
        QTest::newRow("pipe") << QStringLiteral("a|b.ics") << false;
        QTest::newRow("quote") << QStringLiteral("\"turno\".ics") << false;
        QTest::newRow("angle") << QStringLiteral("<turno>.ics") << false;
        QTest::newRow("backslash") << QStringLiteral("a\\b.ics") << false;
        QTest::newRow("tab") << QStringLiteral("a\tb.ics") << false;
        QTest::newRow("blank") << QStringLiteral("   ") << false;
        QTest::newRow("dots") << QStringLiteral("..") << false;
    }
    void aFileNameIsUsableOnlyWithoutWildcardsOrSeparators()
    {
        QFETCH(QString, name);
        QFETCH(bool, usable);
        QCOMPARE(DesktopFilePicker::isUsableFileName(name), usable);
    }

    // A name typed as "*" never becomes a file called "*.ics", and a file
    // already there is replaced only after the program's own question; both
    // answers lead back to the save dialog.
    void aWildcardIsRefusedAndReplacingIsAskedInTheProgramsOwnDialog()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        testing_support::OverlayWindow window(QSize(420, 800));
        // The picker's questions come from the DialogService in the locator, so one bound to this
        // window has to be registered before the pick starts.
        core::locator().replace<core::DialogService>(new core::DialogService(window.host));
        // A failed QVERIFY returns from the slot early, and the guard still resets the locator
        // then. Being declared after `window`, it runs before the window is destroyed, so the
        // service doesn't outlive its host.
        const auto forget = qScopeGuard([] { core::locator().reset(); });
        DesktopFilePicker picker;
        // This one pick lasts through every dialog below. `saved` must stay unfinished until a
        // usable name is accepted and the replacement is confirmed.
        auto saved = start(picker.pickSavePath(QStringLiteral("Guardar el turno para tu calendario"),
                                               QStringLiteral("turno.ics"), {QStringLiteral("ics")}));
        QVERIFY(spinUntil([] { return openDialog() != nullptr; }));
        QFileDialog *dialog = openDialog();
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Calendario (*.ics)")});
        dialog->setDirectory(dir.path());
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QStringLiteral("*"));
        // `accept` is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
        QString title;
        QVERIFY(spinUntil([&] { return ownDialog(window.window.get(), &title) != nullptr; }));
        QCOMPARE(title, QStringLiteral("Ese nombre no sirve para un archivo"));
        QVERIFY(!saved->done);
        // This has to come before the test plants its own file: the folder must be empty to show
        // that no "*.ics" was made.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        QTest::mouseClick(ownDialog(window.window.get())->findChild<QPushButton *>(QStringLiteral("dialog-main")),
                          Qt::LeftButton);

        // The save dialog again, in the same folder; now a file that is there.
        QVERIFY(spinUntil([] { return openDialog() != nullptr; }));
        dialog = openDialog();
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link, which gives two spellings of one place.
        QCOMPARE(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(),
                 QFileInfo(dir.path()).canonicalFilePath());
        const QString existing = dir.filePath(QStringLiteral("turno.ics"));
        QFile old(existing);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("viejo");
        old.close();
        // The refusal has to come first. "dialog-secondary" leads back to the save dialog, which
        // the wait at the top of the next turn picks up; "dialog-main" confirms and ends the pick.
        for (const bool replace : {false, true}) {
            QVERIFY(spinUntil([] { return openDialog() != nullptr; }));
            dialog = openDialog();
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("turno.ics"));
            QMetaObject::invokeMethod(dialog, "accept");
            QVERIFY(spinUntil([&] { return ownDialog(window.window.get(), &title) != nullptr; }));
            QCOMPARE(title, QStringLiteral("¿Reemplazar turno.ics?"));
            QVERIFY(!qtsOwnQuestionShows());
            QVERIFY(!saved->done);
            QTest::mouseClick(ownDialog(window.window.get())
                                  ->findChild<QPushButton *>(replace ? QStringLiteral("dialog-main")
                                                                     : QStringLiteral("dialog-secondary")),
                              Qt::LeftButton);
        }
        QVERIFY(spinUntil([&] { return saved->done; }));
        // Two layers: the outer value says that the pick finished with a result, the inner one
        // that the result holds a path. That is why the path is read with two dereferences.
        QVERIFY(saved->value && saved->value->has_value());
        QCOMPARE(QFileInfo(**saved->value).canonicalFilePath(), QFileInfo(existing).canonicalFilePath());
    }

    // Over a 420 wide window the save dialog is no wider than the window,
    // and the file's name, its kind, the name field and the type line show
    // whole.
    void theSaveDialogFitsANarrowWindow()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("turno con Lucía Fernández del martes.ics")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QWidget window;
        window.resize(420, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The dialog is built directly instead of through `pickSavePath`, so the test itself sets
        // the save mode and the detail view and opens it.
        QFileDialog *dialog = DesktopFilePicker::newDialog(&window, QStringLiteral("Guardar el turno para tu calendario"),
                                                           dir.filePath(QStringLiteral("turno.ics")),
                                                           DesktopFilePicker::filterFor({QStringLiteral("ics")}));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setViewMode(QFileDialog::Detail);
        dialog->open();
        QVERIFY(spinUntil([&] { return dialog->isVisible(); }));
        // Lets pending layout work run, so that the sizes measured next are the final ones.
        QCoreApplication::processEvents();
        QVERIFY2(dialog->width() <= window.width(), qPrintable(QString::number(dialog->width())));
        // A part that is absent, hidden or cut off fails with its object name as the message.
        for (const char *name : {"fileNameEdit", "fileTypeCombo", "lookInCombo", "buttonBox", "treeView"}) {
            auto *part = dialog->findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(part && part->isVisible() && inside(part, dialog), name);
        }
        auto *type = dialog->findChild<QWidget *>(QStringLiteral("fileTypeCombo"));
        // The width of the text alone isn't enough, since the box's frame and arrow share the same
        // width; more than 40 pixels must be left over.
        QVERIFY(type->width() > type->fontMetrics().horizontalAdvance(QStringLiteral("Calendario (*.ics)")) + 40);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name->width() > name->fontMetrics().horizontalAdvance(QStringLiteral("Turno 17 dic 2026.ics")) + 24);
        // The path box keeps room to show where the file goes.
        QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("lookInCombo"))->width() >= 120);
        auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QAbstractItemModel *model = list->model();
        // Qt's file model fills its rows in the background, so the one file in the folder may not
        // be listed yet when the dialog shows.
        QVERIFY(spinUntil([&] { return model->rowCount(list->rootIndex()) == 1; }));
        QCoreApplication::processEvents();
        QHeaderView *header = list->header();
        // Finds the right edge of the furthest visible column. With columns at 0 and 200 that are
        // 200 and 120 wide, `right` ends at 320, and the viewport must be at least that wide.
        // Hidden columns are skipped because they take no room.
        int right = 0;
        for (int column = 0; column < header->count(); ++column)
            if (!header->isSectionHidden(column))
                right = qMax(right, header->sectionViewportPosition(column) + header->sectionSize(column));
        QVERIFY2(right <= list->viewport()->width(), "the list runs past its edge");
        // Name (0) and kind (2) must stay visible at this width; nothing is asked of the other
        // columns, so they may be hidden to make room.
        QVERIFY(!header->isSectionHidden(0) && !header->isSectionHidden(2));
        const QString kind = model->index(0, 2, list->rootIndex()).data().toString();
        QCOMPARE(kind, QStringLiteral("Calendario"));
        QVERIFY(header->sectionSize(2) > list->fontMetrics().horizontalAdvance(kind));
        QVERIFY(header->sectionSize(0) > 160);
        // Taken while the dialog is still open. An empty answer fails the test, so the picture is
        // part of what is checked.
        QVERIFY(!testing_support::saveScreenshot(dialog, QStringLiteral("save-dialog-420")).isEmpty());
        dialog->reject();
    }

    // Uses one picker for two picks in a row, the first accepted and the second cancelled, so the
    // first must leave nothing behind that disturbs the next.
    void onePathIsHandedOverOrNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("sesion.wav"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
        file.close();

        DesktopFilePicker picker;
        auto chosen = start(picker.pickPath(QStringLiteral("Audio WAV"), {QStringLiteral("wav")}));
        QVERIFY(spinUntil([] { return openDialog() != nullptr; }));
        QFileDialog *dialog = openDialog();
        QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Audio WAV (*.wav)")});
        // ExistingFile limits the choice to a single file that is already there.
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->setDirectory(dir.path());
        dialog->selectFile(path);
        // What the dialog's own "Open" does with a chosen file.
        QMetaObject::invokeMethod(dialog, "accept");
        QVERIFY(spinUntil([&] { return chosen->done; }));
        QVERIFY(chosen->value);
        QCOMPARE(QFileInfo(**chosen->value).canonicalFilePath(), QFileInfo(path).canonicalFilePath());

        auto cancelled = start(picker.pickPath(QStringLiteral("Audio WAV"), {QStringLiteral("wav")}));
        QVERIFY(spinUntil([] { return openDialog() != nullptr; }));
        openDialog()->reject();
        QVERIFY(spinUntil([&] { return cancelled->done; }));
        // Cancelling is an ordinary result, not an error: the outer value is present and the inner
        // path is empty.
        QVERIFY(cancelled->value);
        QVERIFY(!cancelled->value->has_value());
    }

    // Started from a program folder (a shortcut's working folder), the open
    // and the save dialogs still open among the person's own files, and the
    // list shows every column without a sideways bar.
    void dialogsOpenInThePersonsFolderWithEveryColumn()
    {
        QTemporaryDir programFolder;
        QVERIFY(programFolder.isValid());
        // The working folder belongs to the whole process, so it is remembered here and put back
        // at the end, before the temporary folder is deleted.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(programFolder.path()));
        // Asked after the working folder has changed, so a start folder that followed it would be
        // caught below. canonicalFilePath gives an empty string for a path that doesn't exist, so
        // the next check also proves that the folder is there.
        const QString personal = QFileInfo(DesktopFilePicker::startFolder()).canonicalFilePath();
        QVERIFY(!personal.isEmpty());
        QVERIFY(personal != QFileInfo(programFolder.path()).canonicalFilePath());

        DesktopFilePicker picker;
        auto opened = start(picker.pickPath(QStringLiteral("Notas"), {QStringLiteral("pdf")}));
        QVERIFY(spinUntil([] { return openDialog() != nullptr; }));
        QFileDialog *dialog = openDialog();
        QCOMPARE(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(), personal);
        dialog->setViewMode(QFileDialog::Detail);
        auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(list);
        QVERIFY(spinUntil([&] { return list->isVisible(); }));
        QHeaderView *header = list->header();
        // The date is the last column, and an index of at least 3 means four columns or more. If
        // its right edge lies within the viewport, the columns before it fit as well and no
        // sideways scrolling is needed.
        const int modified = header->count() - 1;
        QVERIFY(modified >= 3);
        QVERIFY2(header->sectionViewportPosition(modified) + header->sectionSize(modified)
                     <= list->viewport()->width(),
                 "the date column is cut at the list's edge");
        dialog->reject();
        // The first pick must be over before the second starts; otherwise `openDialog` could still
        // find the old dialog.
        QVERIFY(spinUntil([&] { return opened->done; }));

        auto saved = start(picker.pickSavePath(QStringLiteral("Calendario"), QStringLiteral("sesion 16 dic.ics"),
                                               {QStringLiteral("ics")}));
        QVERIFY(spinUntil([] { return openDialog() != nullptr; }));
        dialog = openDialog();
        QCOMPARE(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(), personal);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("sesion 16 dic.ics"));
        dialog->reject();
        QVERIFY(spinUntil([&] { return saved->done; }));
        QVERIFY(QDir::setCurrent(before));
    }

    // The size and kind columns speak Spanish and show their texts whole.
    void theSizeAndKindColumnsAreSpanishAndWhole()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // `size` and `kind` are the texts expected in columns 1 and 2. Sizes below 1 kB are
        // spelled in bytes. 4096 gives "4,0 kB" because the divisor is 1024, with a decimal comma;
        // dividing by 1000 would give 4,1.
        const struct {
            const char *name;
            int bytes;
            const char *size;
            const char *kind;
        } files[] = {
            {"nota.png", 266, "266 bytes", "Imagen PNG"},
            {"sesion.wav", 4096, "4,0 kB", "Audio WAV"},
            {"informe.pdf", 10, "10 bytes", "Documento PDF"},
            {"datos.xyz", 2, "2 bytes", "Archivo XYZ"},
        };
        for (const auto &file : files) {
            QFile out(dir.filePath(QString::fromUtf8(file.name)));
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Every file holds nothing but the letter x, so the kind has to come from the
            // extension and not from the contents. `out` closes at the end of each turn, which
            // puts its full size on disk before the dialog lists it.
            out.write(QByteArray(file.bytes, 'x'));
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("carpeta")));

        DesktopFilePicker picker;
        auto opened = start(picker.pickPath(QStringLiteral("Notas"), {}));
        QVERIFY(spinUntil([] { return openDialog() != nullptr; }));
        QFileDialog *dialog = openDialog();
        dialog->setNameFilter(QStringLiteral("Todo (*)"));
        dialog->setDirectory(dir.path());
        dialog->setViewMode(QFileDialog::Detail);
        auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(list);
        QAbstractItemModel *model = list->model();
        // Looks a row up by its name, because the order depends on how the view sorts. It gives -1
        // while the file isn't listed, so it also serves as the condition to wait on, and it asks
        // for the root index afresh on each call because that changes with the folder.
        const auto rowOf = [&](const QString &name) {
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
                if (model->index(row, 0, list->rootIndex()).data().toString() == name)
                    return row;
            return -1;
        };
        QVERIFY(spinUntil([&] { return list->isVisible() && rowOf(QStringLiteral("datos.xyz")) >= 0; }));
        QHeaderView *header = list->header();
        // A width above 0 shows that the kind column has been laid out, so the widths compared
        // below mean something.
        QVERIFY(spinUntil([&] { return header->sectionSize(2) > 0; }));
        QCoreApplication::processEvents();
        for (const auto &file : files) {
            const int row = rowOf(QString::fromUtf8(file.name));
            QVERIFY(row >= 0);
            const QString size = model->index(row, 1, list->rootIndex()).data().toString();
            const QString kind = model->index(row, 2, list->rootIndex()).data().toString();
            QCOMPARE(size, QString::fromUtf8(file.size));
            QCOMPARE(kind, QString::fromUtf8(file.kind));
            const QFontMetrics metrics(list->font());
            // The column must be wider than its text, not just equal, or the view could shorten it
            // with an ellipsis. The text itself is the failure message.
            QVERIFY2(header->sectionSize(1) > metrics.horizontalAdvance(size), qPrintable(size));
            QVERIFY2(header->sectionSize(2) > metrics.horizontalAdvance(kind), qPrintable(kind));
        }
        // A folder has a kind but no size: its size cell must be an empty string and not "0
        // bytes".
        const int folder = rowOf(QStringLiteral("carpeta"));
        QVERIFY(folder >= 0);
        QCOMPARE(model->index(folder, 2, list->rootIndex()).data().toString(), QStringLiteral("Carpeta"));
        QCOMPARE(model->index(folder, 1, list->rootIndex()).data().toString(), QString());
        dialog->reject();
        QVERIFY(spinUntil([&] { return opened->done; }));
    }
};

// Written out by hand with a QApplication, since the tests show real widgets. `app` is created
// before the test object and destroyed after it, and the result of qExec becomes the exit code,
// which is 0 only when no test failed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestDesktopFilePicker test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop_file_picker.moc"

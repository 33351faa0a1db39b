// The desktop's file dialog behind the file picker, answered by the test as
// the therapist would: the WAV filter, one chosen path handed over unread,
// and a cancelled dialog giving nothing; every dialog opens in the person's
// folder, wide enough for its columns.
#include "platform/desktop_pickers.h"
#include "support/run_sync.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

using testing_support::spinUntil;
using testing_support::start;

namespace {

QFileDialog *openDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

class TestDesktopFilePicker : public QObject
{
    Q_OBJECT

private slots:
    void theFilterNamesTheExtensions()
    {
        QCOMPARE(DesktopFilePicker::filterFor(QStringLiteral("Audio WAV"), {QStringLiteral("wav")}),
                 QStringLiteral("Audio WAV (*.wav)"));
        QCOMPARE(DesktopFilePicker::filterFor(QStringLiteral("Notas"), {QStringLiteral("jpg"), QStringLiteral("pdf")}),
                 QStringLiteral("Notas (*.jpg *.pdf)"));
    }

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
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(programFolder.path()));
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
        const int modified = header->count() - 1;
        QVERIFY(modified >= 3);
        QVERIFY2(header->sectionViewportPosition(modified) + header->sectionSize(modified)
                     <= list->viewport()->width(),
                 "the date column is cut at the list's edge");
        dialog->reject();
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
        const auto rowOf = [&](const QString &name) {
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
                if (model->index(row, 0, list->rootIndex()).data().toString() == name)
                    return row;
            return -1;
        };
        QVERIFY(spinUntil([&] { return list->isVisible() && rowOf(QStringLiteral("datos.xyz")) >= 0; }));
        QHeaderView *header = list->header();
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
            QVERIFY2(header->sectionSize(1) > metrics.horizontalAdvance(size), qPrintable(size));
            QVERIFY2(header->sectionSize(2) > metrics.horizontalAdvance(kind), qPrintable(kind));
        }
        const int folder = rowOf(QStringLiteral("carpeta"));
        QVERIFY(folder >= 0);
        QCOMPARE(model->index(folder, 2, list->rootIndex()).data().toString(), QStringLiteral("Carpeta"));
        QCOMPARE(model->index(folder, 1, list->rootIndex()).data().toString(), QString());
        dialog->reject();
        QVERIFY(spinUntil([&] { return opened->done; }));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestDesktopFilePicker test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop_file_picker.moc"

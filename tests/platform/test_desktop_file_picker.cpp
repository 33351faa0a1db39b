// The desktop's file dialog behind the file picker, answered by the test as
// the therapist would: the WAV filter, one chosen path handed over unread,
// and a cancelled dialog giving nothing.
#include "platform/desktop_pickers.h"
#include "support/run_sync.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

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
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestDesktopFilePicker test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop_file_picker.moc"

#include "app/application.h"
#include "platform/desktop_pickers.h"
#include "support/run_sync.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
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
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("Abrir"), QStringLiteral("Cancelar")}));
    }

    // Our words where Qt's catalogue speaks Spain's Spanish or English.
    void theFileDialogSpeaksRioplatense_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("file name") << "QFileDialog" << "File &name:" << "&Nombre del archivo:";
        QTest::newRow("files of type") << "QFileDialog" << "Files of type:" << "Archivos de tipo:";
        QTest::newRow("hidden files") << "QFileDialog" << "Show &hidden files" << "Mostrar archivos &ocultos";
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
        QCOMPARE(QCoreApplication::translate(context.toLatin1().constData(), source.toUtf8().constData()), expected);
    }

    void theSaveDialogShowsSpanishWordsAndDates()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("turnos")));
        QFileDialog *dialog = DesktopFilePicker::newDialog(nullptr, QStringLiteral("Guardar el turno"),
                                                           folder.filePath(QStringLiteral("turno.ics")),
                                                           DesktopFilePicker::filterFor({QStringLiteral("ics")}));
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->open();
        QStringList labels;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            labels << label->text();
        QVERIFY2(labels.contains(QStringLiteral("&Nombre del archivo:")), qPrintable(labels.join(u'|')));
        QVERIFY2(labels.contains(QStringLiteral("Archivos de tipo:")), qPrintable(labels.join(u'|')));
        for (const QString &label : labels)
            QVERIFY2(!label.contains(QStringLiteral("ichero")), qPrintable(label));
        auto *view = dialog->findChild<QTreeView *>();
        QVERIFY(view);
        QAbstractItemModel *model = view->model();
        QTRY_COMPARE(model->rowCount(view->rootIndex()), 1);
        const QModelIndex row = model->index(0, 0, view->rootIndex());
        QCOMPARE(row.data().toString(), QStringLiteral("turnos"));
        QCOMPARE(row.siblingAtColumn(2).data().toString(), QStringLiteral("Carpeta"));
        // Day, month and year in numbers, as Argentina writes them: no English month.
        const QString modified = row.siblingAtColumn(3).data().toString();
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
        QVERIFY(testing_support::spinUntil([&] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *open = qobject_cast<QFileDialog *>(widget); open && open->isVisible())
                    dialog = open;
            return dialog != nullptr;
        }));
        dialog->setViewMode(QFileDialog::Detail);
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view);
        QHeaderView *header = view->header();
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const QString heading = header->model()->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(header->sectionSize(column) > header->fontMetrics().horizontalAdvance(heading),
                     qPrintable(QStringLiteral("\"%1\" is cut").arg(heading)));
            QVERIFY2(header->sectionViewportPosition(column) + header->sectionSize(column) <= view->viewport()->width(),
                     qPrintable(QStringLiteral("\"%1\" runs past the list").arg(heading)));
        }
        dialog->reject();
        QVERIFY(testing_support::spinUntil([&] { return saved->done; }));
    }
};

int main(int argc, char **argv)
{
    // An English system: the program still speaks Spanish.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    qputenv("LANGUAGE", "en");
    Application application(argc, argv);
    TestPlatformTranslation test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_platform_translation.moc"

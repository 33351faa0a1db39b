#include "app/application.h"

#include <QDialogButtonBox>
#include <QFileDialog>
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

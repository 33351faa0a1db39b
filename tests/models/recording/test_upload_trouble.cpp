#include "models/recording/upload_trouble.h"

#include <QTest>

Q_DECLARE_METATYPE(UploadTrouble)

// Hoy's banner over the sessions still to process: each trouble is named for
// what it is and says what the therapist can do; only sessions without a
// trouble are put down to a slow connection.
class TestUploadTrouble : public QObject
{
    Q_OBJECT

private slots:
    void todayBannerNamesEachTrouble_data()
    {
        QTest::addColumn<UploadTrouble>("trouble");
        QTest::addColumn<QStringList>("says");
        QTest::newRow("none") << UploadTrouble::none
                              << QStringList{QStringLiteral("La conexión está lenta.")};
        QTest::newRow("offline") << UploadTrouble::offline
                                 << QStringList{QStringLiteral("Sin conexión con Halvora."),
                                                QStringLiteral("cuando vuelva la conexión")};
        QTest::newRow("refused") << UploadTrouble::refused
                                 << QStringList{QStringLiteral("no está aceptando el audio"),
                                                QStringLiteral("tocá Reintentar")};
        QTest::newRow("failed") << UploadTrouble::failed
                                << QStringList{QStringLiteral("audio sin enviar"), QStringLiteral("tocá Reintentar")};
        QTest::newRow("disk refused") << UploadTrouble::diskRefused
                                      << QStringList{QStringLiteral("está lleno o no deja escribir"),
                                                     QStringLiteral("El audio guardado sigue en esta compu"),
                                                     QStringLiteral("liberá espacio y tocá Reintentar")};
        QTest::newRow("audio lost") << UploadTrouble::audioLost
                                    << QStringList{QStringLiteral("grababa una sesión en memoria"),
                                                   QStringLiteral("se perdió parte de su audio"),
                                                   QStringLiteral("para ver cuánto")};
        QTest::newRow("unreadable") << UploadTrouble::unreadable
                                    << QStringList{QStringLiteral("no se puede abrir"),
                                                   QStringLiteral("Abrí las sesiones pendientes")};
    }

    void todayBannerNamesEachTrouble()
    {
        QFETCH(UploadTrouble, trouble);
        QFETCH(QStringList, says);
        const QString banner = UploadTroubleTexts::todayBanner(trouble);
        for (const QString &words : says)
            QVERIFY2(banner.contains(words), qPrintable(banner));
        QCOMPARE(banner.contains(QStringLiteral("lenta")), trouble == UploadTrouble::none);
        // Hoy cannot know yet whether audio that lived only in memory was lost
        // (a full disk, then a crash): no banner promises that nothing was.
        QVERIFY2(!banner.contains(QStringLiteral("No se perdió nada")), qPrintable(banner));
    }
};

QTEST_GUILESS_MAIN(TestUploadTrouble)
#include "test_upload_trouble.moc"

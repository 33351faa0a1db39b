#include "firebase/firebase_app.h"
#include "firebase/firebase_messaging_background_handler.h"
#include "support/run_sync.h"

#include <QTest>

using testing_support::runSync;

namespace {

FirebaseOptions someOptions()
{
    FirebaseOptions options;
    options.apiKey = QStringLiteral("key");
    options.appId = QStringLiteral("1:2:web:3");
    options.messagingSenderId = QStringLiteral("2");
    options.projectId = QStringLiteral("halvora-test");
    options.authDomain = QStringLiteral("halvora-test.example.com");
    options.storageBucket = QStringLiteral("halvora-test.example.com");
    return options;
}

platform::PushMessage aPush()
{
    return platform::PushMessage{{{QStringLiteral("sesionId"), QStringLiteral("s1")}}, QStringLiteral("Nota lista"), {}};
}

} // namespace

class TestFirebaseMessagingBackgroundHandler : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { FirebaseApp::deleteAllForTests(); }

    // Without an app it tries one without options; that fails here, quietly.
    void aFailedInitialisationIsSwallowed()
    {
        QVERIFY(!FirebaseApp::exists());
        runSync(firebaseMessagingBackgroundHandler(aPush()));
        QVERIFY(!FirebaseApp::exists());
    }

    void anExistingAppIsLeftAsItIs()
    {
        FirebaseApp::initializeApp(someOptions());
        runSync(firebaseMessagingBackgroundHandler(aPush()));
        QCOMPARE(FirebaseApp::apps().size(), 1);
        QVERIFY(FirebaseApp::app().options() == someOptions());
    }
};

QTEST_MAIN(TestFirebaseMessagingBackgroundHandler)
#include "test_firebase_messaging_background_handler.moc"

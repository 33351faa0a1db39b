/*
 * Checks which texts parseWeb() accepts as web addresses and which it turns down. In the table
 * https passes when it names a host, while plain http passes only towards this computer. Each row
 * that yields a URL must satisfy isOpenable() as well.
 */
#include "core/external_address.h"

#include <QTest>

class TestExternalAddress : public QObject
{
    Q_OBJECT

private slots:
    void onlyWebAddressesOpen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://pagos.example.com/creditos?code=a1" << true;
        // Surrounding spaces are tolerated, as they easily come along with a pasted or configured
        // text.
        QTest::newRow("https, spaces around") << "  https://auth.example.com/x  " << true;
        QTest::newRow("HTTPS in capitals") << "HTTPS://auth.example.com/x" << true;
        QTest::newRow("http to this computer") << "http://127.0.0.1:5080/web/creditos?code=1" << true;
        QTest::newRow("http to localhost") << "http://localhost:5080/dev/mp/authorize?state=1" << true;
        QTest::newRow("http to the IPv6 loopback") << "http://[::1]:5080/x" << true;
        QTest::newRow("http elsewhere") << "http://pagos.example.com/creditos" << false;
        // The host only begins like the loopback address, so a comparison by prefix would let it
        // through; the whole host has to match.
        QTest::newRow("http to a lookalike host") << "http://127.0.0.1.example.com/x" << false;
        QTest::newRow("a file") << "file:///C:/Windows/System32/calc.exe" << false;
        QTest::newRow("a UNC file") << "file://server/share/x.exe" << false;
        QTest::newRow("a protocol handler") << "ms-settings:privacy" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("mail") << "mailto:soporte@halvora.app" << false;
        QTest::newRow("relative") << "/web/creditos?code=1" << false;
        // The scheme is right but the place of the host is empty, so looking at the scheme alone
        // is not enough.
        QTest::newRow("no host") << "https:///x" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not an address") << "no es un enlace" << false;
    }
    void onlyWebAddressesOpen()
    {
        QFETCH(QString, text);
        QFETCH(bool, opens);
        const std::optional<QUrl> url = core::ExternalAddress::parseWeb(text);
        QCOMPARE(url.has_value(), opens);
        // A refused text leaves no URL to pass on, so the two functions are compared only for the
        // rows that open.
        if (url)
            QVERIFY(core::ExternalAddress::isOpenable(*url));
    }
};

QTEST_MAIN(TestExternalAddress)
#include "test_external_address.moc"

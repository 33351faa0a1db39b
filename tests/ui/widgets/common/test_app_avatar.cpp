/*
 * Checks an avatar widget by its computed sizes, by pixels of its rendered picture and by its
 * loading state. Photos are tried through three kinds of address: a PNG packed into a data URL, a
 * loopback port that refuses, and a file address. Loading may end later in the event loop, so
 * these tests spin it until isLoading turns false before they ask showsPhoto or read a pixel. The
 * palette set in initTestCase is shared by the colour tests.
 */
#include "support/run_sync.h"
#include "support/widget_render.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/app_avatar.h"

#include <QAccessible>
#include <QBuffer>
#include <QTcpServer>
#include <QTest>

using testing_support::near;
using testing_support::RenderHost;

// Lets QTest keep the enum in a QVariant for the tone column; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(AppAvatarTone)

namespace {

QString pngDataUrl(const QColor &colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// An address on loopback where nobody listens: connecting fails at once.
QString refusedUrl()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port. It has to be read before close, after which
    // serverPort gives 0.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/photo.png").arg(port);
}

} // namespace

class TestAppAvatar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(AppFonts::loadAll(), QStringList());
        AppPalette::setCurrent(AppPalette::light());
    }

    void initialsSize_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("fontSize");
        // A third of the size is rounded and held between 12 and 20: 44 / 3 = 14.67 gives 15, and
        // 56 / 3 = 18.67 gives 19.
        QTest::newRow("28: 9.33 raised to 12") << 28.0 << 12;
        QTest::newRow("44") << 44.0 << 15;
        QTest::newRow("48") << 48.0 << 16;
        QTest::newRow("56") << 56.0 << 19;
        QTest::newRow("72: 24 held to 20") << 72.0 << 20;
    }

    void initialsSize()
    {
        QFETCH(double, size);
        QFETCH(int, fontSize);
        QCOMPARE(AppAvatar::initialsFontSize(size), fontSize);
        // The line height comes from the third before rounding and limits: size 28 gives 28 / 3 *
        // 1.2 = 11.2, though its font size is 12.
        QCOMPARE(AppAvatar::initialsLineHeight(size), size / 3 * 1.2);
    }

    void toneColours_data()
    {
        QTest::addColumn<AppAvatarTone>("tone");
        QTest::addColumn<QColor>("background");
        const AppPalette &p = AppPalette::light();
        QTest::newRow("primary") << AppAvatarTone::primary << p.primarySoft;
        QTest::newRow("neutral") << AppAvatarTone::neutral << p.surfaceMuted;
        QTest::newRow("surface") << AppAvatarTone::surface << p.surface;
    }

    void toneColours()
    {
        QFETCH(AppAvatarTone, tone);
        QFETCH(QColor, background);
        auto *avatar = new AppAvatar({QStringLiteral("MG"), QString(), 44, tone});
        RenderHost host(avatar, QColor(0x80, 0x40, 0xC0));
        QCOMPARE(avatar->size(), QSize(44, 44));
        const QImage image = host.grab();
        // The circle has its centre at (22, 22) and a radius of 22. (4, 22) lies 18 from the
        // centre, inside and left of the initials, while the corner lies about 31 away and shows
        // the page.
        QVERIFY(near(image.pixelColor(4, 22), background));
        QVERIFY(near(image.pixelColor(0, 0), QColor(0x80, 0x40, 0xC0)));
    }

    void photoCoversTheCircle()
    {
        auto *avatar = new AppAvatar({QStringLiteral("MG"), pngDataUrl(QColor(0x20, 0xA0, 0x30)), 44, AppAvatarTone::primary});
        RenderHost host(avatar, Qt::white);
        QVERIFY(testing_support::spinUntil([avatar] { return !avatar->isLoading(); }));
        QVERIFY(avatar->showsPhoto());
        QVERIFY(near(host.grab().pixelColor(22, 22), QColor(0x20, 0xA0, 0x30)));
        // A second avatar of the same address takes it from memory at once.
        AppAvatar again({QStringLiteral("MG"), avatar->params().photoUrl, 44, AppAvatarTone::primary});
        // No events are processed here between the constructor and this check, so a photo that
        // still had to arrive would fail it.
        QVERIFY(again.showsPhoto());
        QVERIFY(!again.isLoading());
    }

    void failedPhotoShowsInitialsOnTheToneBackground()
    {
        auto *avatar = new AppAvatar({QStringLiteral("MG"), refusedUrl(), 44, AppAvatarTone::primary});
        RenderHost host(avatar, Qt::white);
        QVERIFY(testing_support::spinUntil([avatar] { return !avatar->isLoading(); }));
        QVERIFY(!avatar->showsPhoto());
        QVERIFY(near(host.grab().pixelColor(4, 22), AppPalette::light().primarySoft));
    }

    void unsupportedAddressesAreNotFetched()
    {
        AppAvatar avatar({QStringLiteral("MG"), QStringLiteral("file:///etc/passwd"), 44, AppAvatarTone::primary});
        QVERIFY(testing_support::spinUntil([&avatar] { return !avatar.isLoading(); }));
        QVERIFY(!avatar.showsPhoto());
    }

    void hiddenFromAssistiveTechnology()
    {
        AppAvatar avatar({QStringLiteral("MG"), QString(), 44, AppAvatarTone::primary});
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&avatar);
        QVERIFY(accessible);
        QVERIFY(accessible->state().invisible);
    }
};

QTEST_MAIN(TestAppAvatar)
#include "test_app_avatar.moc"

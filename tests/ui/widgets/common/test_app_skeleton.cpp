/*
 * Builds a row of real widgets, wraps it in AppSkeleton and checks what can be seen and clicked
 * while loading is on and after it goes off. The row cases follow one path: host the skeleton, let
 * events settle so the layout is final, read the placeholder shapes, grab pixels and send clicks.
 * The shimmer cases check the gradient as plain arithmetic and the animation through an
 * environment variable. That variable belongs to the whole process, so the case that changes it
 * sets it to "1" again at its end.
 */
#include "support/widget_render.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_card.h"
#include "ui/widgets/common/app_skeleton.h"
#include "ui/widgets/common/text_line.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

using testing_support::near;
using testing_support::RenderHost;

namespace {

// The pointers own nothing. Adding the three widgets to root's layout makes them children of root,
// so they stay valid as long as root does.
struct Row {
    QWidget *root;
    AppAvatar *avatar;
    TextLine *name;
    AppButton *button;
};

// The button's lambda keeps the pointer, so the counter behind taps must outlive the row.
Row makeRow(int *taps)
{
    auto *root = new QWidget;
    auto *layout = new QHBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *avatar = new AppAvatar({QStringLiteral("MG"), QString(), 44, AppAvatarTone::primary});
    auto *name = new TextLine(QStringLiteral("María González"), AppTextStyles::titleSm());
    auto *button = new AppButton(QStringLiteral("Abrir"), [taps] { ++*taps; });
    layout->addWidget(avatar);
    // Stretch 1 hands the spare width to the name, which makes the label wider than its text. The
    // check on the bar's length needs that empty tail.
    layout->addWidget(name, 1);
    layout->addWidget(button);
    return {root, avatar, name, button};
}

} // namespace

class TestAppSkeleton : public QObject
{
    Q_OBJECT

private slots:
    // When this fails, QTest runs none of the cases. The palette is fixed to light because the
    // expected colours are read from AppPalette::light().
    void initTestCase()
    {
        QCOMPARE(AppFonts::loadAll(), QStringList());
        AppPalette::setCurrent(AppPalette::light());
    }

    void loadingDrawsPlaceholdersAndTakesNoClicks()
    {
        int taps = 0;
        const Row row = makeRow(&taps);
        auto *skeleton = new AppSkeleton({true, row.root});
        // A strong page colour, so a pixel where the page shows through can be told from a painted
        // one.
        const QColor page(0x80, 0x40, 0xC0);
        RenderHost host(skeleton, page, 0);
        host.resize(420, 60);
        // Lets the pending layout run. Before that the row's widgets have no final positions and
        // the mapTo calls below would give wrong points.
        QCoreApplication::processEvents();

        // Opacity 0 hides the row but leaves it in the layout, which hide() would not. The
        // placeholders can therefore be checked against the geometry of the real widgets.
        auto *hide = qobject_cast<QGraphicsOpacityEffect *>(row.root->graphicsEffect());
        QVERIFY(hide);
        QCOMPARE(hide->opacity(), 0.0);

        const QPainterPath shapes = skeleton->placeholderShapes();
        const QPoint avatarCentre = row.avatar->mapTo(skeleton, row.avatar->rect().center());
        QVERIFY(shapes.contains(QPointF(avatarCentre)));
        // lineRects() is in the label's own coordinates, while the shapes are in the skeleton's,
        // hence the shift by the label's origin.
        const QRectF firstLine = row.name->lineRects().first().translated(row.name->mapTo(skeleton, QPoint(0, 0)));
        QVERIFY(shapes.contains(firstLine.center()));
        // The bar spans the text, not the whole label.
        QVERIFY(!shapes.contains(QPointF(row.name->mapTo(skeleton, QPoint(row.name->width() - 2, 0)))
                                 + QPointF(0, firstLine.center().y() - row.name->mapTo(skeleton, QPoint(0, 0)).y())));
        const QPoint buttonCentre = row.button->mapTo(skeleton, row.button->rect().center());
        QVERIFY(shapes.contains(QPointF(buttonCentre)));

        // Placeholders are painted in skeleton colours; outside them the page shows.
        const QImage image = host.grab();
        // The placeholder must differ from both neighbours: the avatar's own fill would mean the
        // row is still visible, the page colour that nothing was painted.
        const QColor onAvatar = image.pixelColor(avatarCentre);
        QVERIFY2(!near(onAvatar, AppPalette::light().primarySoft, 1) && !near(onAvatar, page, 10),
                 qPrintable(onAvatar.name()));

        QTest::mouseClick(row.button->window(), Qt::LeftButton, {}, row.button->mapTo(row.button->window(), row.button->rect().center()));
        QCOMPARE(taps, 0);

        // The effect has to be gone as soon as setLoading returns, so it is checked before events
        // are processed.
        skeleton->setLoading(false);
        QVERIFY(!row.root->graphicsEffect());
        QCoreApplication::processEvents();
        QTest::mouseClick(row.button, Qt::LeftButton);
        QCOMPARE(taps, 1);
        // The avatar is 44 wide, a radius of 22, so a point 18 left of the centre is still inside
        // the circle but away from the initials.
        QVERIFY(near(host.grab().pixelColor(avatarCentre + QPoint(-18, 0)), AppPalette::light().primarySoft));
    }

    // A kept element (a page's header action) stays shown and takes clicks
    // while the rest of the child is a placeholder that takes none.
    void keptElementsStayLiveWhileLoading()
    {
        int taps = 0;
        int keptTaps = 0;
        const Row row = makeRow(&taps);
        auto *kept = new AppButton(QStringLiteral("Nuevo paciente"), [&keptTaps] { ++keptTaps; });
        // Set before the skeleton is built, so the mark is in place from the start.
        kept->setProperty("skeletonKeep", true);
        row.root->layout()->addWidget(kept);
        auto *skeleton = new AppSkeleton({true, row.root});
        const QColor page(0x80, 0x40, 0xC0);
        RenderHost host(skeleton, page, 0);
        // Wider than the 420 of the case above, to make room for the fourth widget.
        host.resize(560, 60);
        QCoreApplication::processEvents();

        const QPainterPath shapes = skeleton->placeholderShapes();
        QVERIFY(shapes.contains(QPointF(row.avatar->mapTo(skeleton, row.avatar->rect().center()))));
        QVERIFY(shapes.contains(QPointF(row.button->mapTo(skeleton, row.button->rect().center()))));
        const QPoint keptCentre = kept->mapTo(skeleton, kept->rect().center());
        QVERIFY(!shapes.contains(QPointF(keptCentre)));
        // Everything else is hidden; the kept button is drawn as it is.
        QVERIFY(row.avatar->graphicsEffect() && row.name->graphicsEffect() && row.button->graphicsEffect());
        // A graphics effect covers a widget's children too. One effect on root would hide the kept
        // button with the rest, so here the three others each carry their own.
        QVERIFY(!kept->graphicsEffect());
        // A point 6 px inside the button's right edge, on its fill and not on the label. The same
        // pixel is read again after loading, and equal colours show that the button was not
        // altered.
        const QPoint keptEdge = keptCentre + QPoint(kept->width() / 2 - 6, 0);
        const QColor whileLoading = host.grab().pixelColor(keptEdge);

        // Clicks go through the window, where the veil decides who gets them.
        QWindow *window = host.host()->windowHandle();
        const auto click = [&](QWidget *target) {
            // A click sent to a QWindow is routed by position, as a real one is, so the point must
            // be in the coordinates of the window's widget.
            QTest::mouseClick(window, Qt::LeftButton, {}, target->mapTo(host.host(), target->rect().center()));
        };
        click(kept);
        click(row.button);
        QCOMPARE(keptTaps, 1);
        QCOMPARE(taps, 0);

        skeleton->setLoading(false);
        QCoreApplication::processEvents();
        QVERIFY(!row.avatar->graphicsEffect() && !row.name->graphicsEffect() && !row.button->graphicsEffect());
        QCOMPARE(host.grab().pixelColor(keptEdge), whileLoading);
        click(row.button);
        QCOMPARE(taps, 1);
    }

    void cardsKeepTheirOutline()
    {
        auto *card = new AppCard({new TextLine(QStringLiteral("Sesión de las 10"), AppTextStyles::body())});
        AppSkeleton skeleton({true, card});
        // The skeleton is a window of its own here, with no RenderHost around it, so it has to be
        // sized and shown before the card gets a layout to report.
        skeleton.resize(300, 80);
        skeleton.show();
        QCoreApplication::processEvents();
        const auto frames = skeleton.placeholderFrames();
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames[0].second, 16.0);
    }

    void shimmerGradient()
    {
        // The axis runs through the centre (100, 50). Half the width is 100, so x goes from 0 to
        // 200; 0.3 of half the height is 15, so y goes from 35 to 65.
        const QLinearGradient gradient = AppSkeleton::shimmer(QSizeF(200, 100), 0.5);
        const QGradientStops stops = gradient.stops();
        QCOMPARE(stops.size(), 3);
        QCOMPARE(stops[0].first, 0.1);
        QCOMPARE(stops[0].second, AppPalette::light().surfaceMuted);
        QCOMPARE(stops[1].first, 0.3);
        QCOMPARE(stops[1].second, AppPalette::light().surface);
        QCOMPARE(stops[2].first, 0.4);
        QCOMPARE(stops[2].second, AppPalette::light().surfaceMuted);
        // Left to right and slightly downward, as (-1, -0.3) .. (1, 0.3).
        QCOMPARE(gradient.start(), QPointF(0, 35));
        QCOMPARE(gradient.finalStop(), QPointF(200, 65));
        // The phase slides it sideways, always the same way.
        QVERIFY(AppSkeleton::shimmer(QSizeF(200, 100), 0.0).start().x() < AppSkeleton::shimmer(QSizeF(200, 100), 1.0).start().x());
    }

    void shimmerRunsEveryTwoSecondsOnlyWithMotion()
    {
        // Built while motion is still off, so it must come before the variable is changed.
        AppSkeleton still({true, new QWidget});
        still.show();
        QVERIFY(!still.isShimmering());

        qputenv("HALVORA_NO_ANIMATIONS", "0");
        AppSkeleton moving({true, new QWidget});
        moving.show();
        QVERIFY(moving.isShimmering());
        auto *animation = moving.findChild<QVariantAnimation *>();
        QCOMPARE(animation->duration(), 2000);
        // In Qt a loop count of -1 repeats until stopped, so the 2000 ms are the length of one
        // pass.
        QCOMPARE(animation->loopCount(), -1);
        moving.setLoading(false);
        QVERIFY(!moving.isShimmering());
        qputenv("HALVORA_NO_ANIMATIONS", "1");
    }
};

QTEST_MAIN(TestAppSkeleton)
#include "test_app_skeleton.moc"

// The desktop note's header: the title on one line with its chip, the
// actions at its end, or under it when the page is too narrow for both (at
// 1000 px with the sidebar the title broke over two lines beside them).
#include "ui/views/notes/session_note/session_note_view.h"
#include "ui/views/notes/session_note/session_note_view_model.h"

#include "session_note_rig.h"
#include "support/geometry_check.h"
#include "ui/theme/app_fonts.h"
#include "ui/widgets/shell/desktop_shell_scope.h"
#include "ui/widgets/common/text_line.h"

#include <QTest>

#include <cmath>
#include <QVBoxLayout>

// Lays out the desktop note page at four sizes in both themes and measures the title against the
// actions. The rig's setUp() and tearDown() surround each row and supply the server, the note and
// the model. The body waits for the note to load, then checks the title's height, its width and
// its distance from the actions, in that order, and deletes the view while the rig is still up.
class TestSessionNoteHeader : public QObject, public SessionNoteRig
{
    Q_OBJECT

private slots:
    void initTestCase() { AppFonts::loadAll(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void theTitleStaysOnOneLine_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            // The page beside the sidebar of a 1000 px window.
            QTest::newRow(qPrintable(QStringLiteral("page of a 1000 px window, ") + theme)) << QSize(760, 760) << dark;
            QTest::newRow(qPrintable(QStringLiteral("1000, ") + theme)) << QSize(1000, 760) << dark;
            QTest::newRow(qPrintable(QStringLiteral("1280, ") + theme)) << QSize(1280, 800) << dark;
            QTest::newRow(qPrintable(QStringLiteral("1440, ") + theme)) << QSize(1440, 900) << dark;
        }
    }

    void theTitleStaysOnOneLine()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // Declared before root, so the theme is in place when the widgets are made and outlives
        // them.
        testing_support::ScreenTheme theme(dark);
        putNote(3);
        DesktopShellScope root;
        root.setHasSidebar(true);
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        // The view takes the model.
        SessionNoteViewModel *model = makeModel().release();
        auto *view = new SessionNoteView(model, &root);
        layout->addWidget(view);
        testing_support::showScreen(&root, size);
        QVERIFY(spinUntil([&] { return model->notaCargada(); }));
        // The flag says that the data came; this round of events lets the page lay itself out
        // before it is measured.
        QCoreApplication::processEvents();
        auto *title = view->findChild<TextLine *>(QStringLiteral("note-title"));
        auto *actions = view->findChild<QWidget *>(QStringLiteral("note-actions"));
        QVERIFY(title && title->isVisible() && actions && actions->isVisible());
        QVERIFY(!title->text().isEmpty());
        // One line, whole.
        QCOMPARE(title->height(), int(std::ceil(title->style().lineHeight())));
        // Height alone would not notice a title cut short on its one line. Rounding down forgives
        // less than a pixel: a natural width of 412.7 passes from 412 on.
        QVERIFY2(title->width() >= int(std::floor(title->naturalWidth())),
                 qPrintable(QStringLiteral("%1 of %2").arg(title->width()).arg(title->naturalWidth())));
        // Both are mapped to root because positions inside different parents cannot be compared.
        // Touching is allowed: a title covering x 0 to 399 does not intersect actions that start
        // at 400.
        const QRect titleAt(title->mapTo(&root, QPoint(0, 0)), title->size());
        const QRect actionsAt(actions->mapTo(&root, QPoint(0, 0)), actions->size());
        QVERIFY(!titleAt.intersects(actionsAt));
        QVERIFY_GEOMETRY(&root);
        QVERIFY(!testing_support::saveScreen(&root, testing_support::screenName(QStringLiteral("note-header"), size, dark))
                     .isEmpty());
        // Deleting the view also takes it off root's children, so root does not delete it again.
        // If a check fails earlier, root does it instead.
        delete view;
    }
};

QTEST_MAIN(TestSessionNoteHeader)
#include "test_session_note_header.moc"

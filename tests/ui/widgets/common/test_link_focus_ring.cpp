// The ring round a link reached by Tab inside a paragraph (an assistant's
// cited passage) stays on the link's own lines: it crossed the letters of the
// line above.
#include "ui/widgets/common/focus_ring.h"
#include "ui/widgets/common/link_focus_ring.h"

#include "support/person_walk.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

// Puts a word-wrapped rich-text label in a window, moves the focus by keyboard to the link in its
// text, and compares two measurements taken separately. One is the vertical extent of the text
// lines the link touches, read from the label's own document; the other is the rows where the
// visible ring really paints. The label's selection joins them: a link focused by keyboard is
// selected, so the selection gives its character range. Only the vertical position is checked.
class TestLinkFocusRing : public QObject
{
    Q_OBJECT

private slots:
    void theRingStaysOnTheLinksLines_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("a link inside the second line")
            << QStringLiteral("Habló de su hermana y del cuidado de su madre, lo vive con culpa y enojo "
                              "<a href=\"cita:1\">[sesión 12]</a> y dice que duerme mejor desde que sostiene un horario.");
        QTest::newRow("a link that wraps")
            << QStringLiteral("Habló de su hermana y del cuidado de su madre, lo vive con "
                              "<a href=\"cita:2\">culpa y enojo según la sesión doce del mes pasado</a> y duerme mejor.");
    }

    void theRingStaysOnTheLinksLines()
    {
        QFETCH(QString, html);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *before = new QPushButton(QStringLiteral("Antes"));
        before->setObjectName(QStringLiteral("before"));
        column->addWidget(before);
        auto *label = new QLabel(html);
        label->setObjectName(QStringLiteral("answer"));
        label->setWordWrap(true);
        label->setTextFormat(Qt::RichText);
        // Includes keyboard access to links; without it Tab could not reach the link.
        label->setTextInteractionFlags(Qt::TextBrowserInteraction);
        label->setOpenExternalLinks(false);
        label->setFixedWidth(300);
        new LinkFocusRing(label);
        column->addWidget(label);
        column->addStretch();
        window.resize(360, 400);
        testing_support::PersonWalk walk(&window);
        before->setFocus(Qt::OtherFocusReason);
        // Into the paragraph, then to its link.
        for (int i = 0; i < 3 && !label->hasSelectedText(); ++i)
            QVERIFY(walk.key(Qt::Key_Tab));
        QVERIFY2(walk.waitFor([&] { return label->hasFocus() && label->hasSelectedText(); }, QStringLiteral("the link")),
                 qPrintable(walk.describe()));
        FocusRing *ring = nullptr;
        // Searched from the window, since the ring need not be a child of the label.
        QVERIFY(walk.waitFor([&] {
            for (FocusRing *r : window.findChildren<FocusRing *>())
                if (r->isVisible())
                    ring = r;
            return ring != nullptr;
        }));
        QCoreApplication::processEvents();

        // The lines the link runs on, in the label's coordinates.
        const QTextDocument *document = label->findChild<QTextDocument *>();
        QVERIFY(document);
        const int start = label->selectionStart();
        const int end = start + int(label->selectedText().size());
        // Starts inverted so the first matching line sets both bounds; if no line matches, `top <
        // bottom` fails below.
        double top = 1e9;
        double bottom = -1e9;
        // A QLabel centres its text vertically by default, so half the spare height lies above it:
        // 60 px of room for a 40 px document gives 10. A negative result is clamped to 0 where it
        // is used.
        const double down = (label->contentsRect().height() - document->documentLayout()->documentSize().height()) / 2;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QPointF at = document->documentLayout()->blockBoundingRect(block).topLeft();
            const QTextLayout *layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                // `textStart()` counts from the block, the selection from the document, so the
                // block's position is added.
                const int a = block.position() + line.textStart();
                const int b = a + line.textLength();
                // Both ranges exclude their end: a line covering 40 to 80 does not touch a link
                // starting at 80.
                if (b <= start || a >= end)
                    continue;
                top = std::min(top, at.y() + line.y() + std::max(down, 0.0));
                bottom = std::max(bottom, at.y() + line.y() + line.height() + std::max(down, 0.0));
            }
        }
        QVERIFY(top < bottom);

        // Only the ring's own painting, on a clear image.
        QImage picture(ring->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        // Empty flags leave out the default window background, whose pixels would count as ring.
        ring->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
        int painted = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                // Skips faint pixels, such as antialiased edges, under about a quarter opacity.
                if (qAlpha(picture.pixel(x, y)) < 64)
                    continue;
                ++painted;
                const QPoint inLabel = label->mapFrom(ring->parentWidget(), ring->mapToParent(QPoint(x, y)));
                // Rounded outwards to whole pixels: lines from 21.4 to 38.6 allow rows 21 to 39.
                QVERIFY2(inLabel.y() >= int(std::floor(top)) && inLabel.y() <= int(std::ceil(bottom)),
                         qPrintable(QStringLiteral("ring at y %1, the link's lines %2..%3").arg(inLabel.y()).arg(top).arg(bottom)));
            }
        // A ring that painted nothing would otherwise pass the loop unchecked.
        QVERIFY(painted > 0);
    }
};

QTEST_MAIN(TestLinkFocusRing)
#include "test_link_focus_ring.moc"

// A slot refilled while its page shows: what it holds now is what a search of
// the page finds, at once, never a moment later.
#include "ui/widgets/templates/widget_slot.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

class TestWidgetSlot : public QObject
{
    Q_OBJECT

private slots:
    void aRefilledSlotShowsItsNewElementAtOnce()
    {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *slot = new WidgetSlot(QStringLiteral("slot"));
        column->addWidget(slot);
        slot->setChild(new QLabel(QStringLiteral("primero")));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        for (const QString &text : {QStringLiteral("segundo"), QStringLiteral("tercero")}) {
            auto *label = new QLabel(text);
            label->setObjectName(QStringLiteral("name"));
            slot->setChild(label);
            // No event loop in between: what the page holds is shown already.
            QVERIFY(label->isVisibleTo(&page));
            const QList<QLabel *> found = page.findChildren<QLabel *>(QStringLiteral("name"));
            QCOMPARE(found.size(), 1);
            QCOMPARE(found.first()->text(), text);
        }
    }

    void anElementItsBuilderHidStaysHidden()
    {
        QWidget page;
        auto *column = new QVBoxLayout(&page);
        auto *slot = new WidgetSlot;
        column->addWidget(slot);
        slot->setChild(new QLabel(QStringLiteral("visible")));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        auto *hidden = new QLabel(QStringLiteral("oculto"));
        hidden->hide();
        slot->setChild(hidden);
        QCoreApplication::processEvents();
        QVERIFY(!hidden->isVisibleTo(&page));

        slot->setChild(nullptr);
        QVERIFY(!slot->isVisibleTo(&page));
    }
};

QTEST_MAIN(TestWidgetSlot)
#include "test_widget_slot.moc"

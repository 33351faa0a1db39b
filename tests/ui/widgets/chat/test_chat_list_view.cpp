/*
 * Drives a chat list view through its message controller and checks that rows exist only around
 * the part in sight, each at the right place and height. Each test builds a List, which shows a
 * 360 by 600 view and then fills the controller; the view answers through rowOf, builtRowCount and
 * its scroll bar. After messages change in the controller or the bar moves, events are processed
 * before the result is read. faultOf compares the rows with the controller and returns the first
 * mismatch as text, or an empty string when all agree.
 */
#include "ui/widgets/chat/chat_list_view.h"
#include "ui/widgets/chat/chat_message_controller.h"

#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// A row as tall as its message's text says, so heights differ from the
// list's estimate and from one another.
class Row final : public QWidget
{
public:
    explicit Row(QWidget *parent) : QWidget(parent) {}
    void setMessage(const ChatDisplayMessage &message)
    {
        // The id goes into the object name so that faultOf can tell when a row still shows another
        // message than the one at its index.
        setObjectName(message.id);
        _height = message.text.toInt();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return _height; }

private:
    int _height = 0;
};

ChatDisplayMessage message(const QString &id, int height)
{
    ChatDisplayMessage m;
    m.id = id;
    m.text = QString::number(height);
    return m;
}

struct List {
    // Without a generator each row is 40 high. With one, 20 + bounded(80) gives 20 to 99, as
    // bounded leaves out its upper limit; faultOf relies on 20 as the smallest height.
    explicit List(int count, QRandomGenerator *random = nullptr)
    {
        QList<ChatDisplayMessage> messages;
        for (int i = 0; i < count; ++i)
            messages.append(message(QStringLiteral("m%1").arg(i), random ? 20 + int(random->bounded(80)) : 40));
        ChatListView::Slots listSlots;
        listSlots.row = [](const ChatMessageController &c, int index, QWidget *parent) -> QWidget * {
            auto *row = new Row(parent);
            row->setMessage(c.at(index));
            return row;
        };
        listSlots.updateRow = [](QWidget *row, const ChatMessageController &c, int index) {
            static_cast<Row *>(row)->setMessage(c.at(index));
        };
        view = std::make_unique<ChatListView>(&controller, listSlots);
        view->resize(360, 600);
        view->show();
        controller.replaceAll(messages);
        QCoreApplication::processEvents();
    }

    int top() const { return view->verticalScrollBar()->value(); }
    // Where a message's row starts, seen from the top of the viewport.
    int screenY(const QString &id) const
    {
        QWidget *row = view->rowOf(id);
        // INT_MIN marks a message without a row, so it can't be taken for one whose row starts
        // inside the viewport, at 0 or more.
        return row ? row->y() - top() : INT_MIN;
    }

    // Declared before the view, which is given a pointer to it, so that it is destroyed after the
    // view.
    ChatMessageController controller;
    std::unique_ptr<ChatListView> view;
};

// The rows that exist are the controller's messages at their indexes, laid
// one under the other at their own heights, and they cover the viewport.
QString faultOf(const List &list)
{
    const ChatMessageController &c = list.controller;
    QWidget *previous = nullptr;
    QList<const QWidget *> rows;
    for (int i = 0; i < c.size(); ++i) {
        QWidget *row = list.view->rowOf(c.at(i).id);
        if (!row) {
            // A message without a row breaks the chain, so the next row found isn't measured
            // against one that isn't its neighbour.
            previous = nullptr;
            continue;
        }
        rows.append(row);
        if (row->objectName() != c.at(i).id)
            return QStringLiteral("row %1 shows %2").arg(i).arg(row->objectName());
        if (row->height() != c.at(i).text.toInt())
            return QStringLiteral("row %1 is %2 high, not %3").arg(i).arg(row->height()).arg(c.at(i).text);
        // QRect's bottom is the last line inside it: a row at y 100 and 40 high ends at 139, so
        // the next must start at 140.
        if (previous && previous->geometry().bottom() + 1 != row->y())
            return QStringLiteral("row %1 does not follow the row before it").arg(i);
        previous = row;
    }
    const int built = int(rows.size());
    // rowOf is asked only about messages the controller still holds, so a higher count in the view
    // means a row outlived its message.
    if (built != list.view->builtRowCount())
        return QStringLiteral("%1 rows exist, %2 counted").arg(built).arg(list.view->builtRowCount());
    const int viewport = list.view->viewport()->height();
    // Allows three viewports of the smallest rows plus two: at 600 high that is 3 * 600 / 20 + 2 =
    // 92, however many messages there are.
    if (built > 3 * viewport / 20 + 2)
        return QStringLiteral("%1 rows exist for a viewport of %2").arg(built).arg(viewport);
    // Every visible line of the content lies on a row.
    const int end = std::min(list.view->contentHeight(), list.top() + viewport);
    // Steps of 5 can't jump over a missing row, as the smallest is 20 high. The start leaves out
    // the padding above the first row, and the end stops at the content where that is shorter than
    // the viewport.
    for (int y = std::max(list.top(), ChatListView::kPadding); y < end; y += 5) {
        const bool covered = std::any_of(rows.cbegin(), rows.cend(), [y](const QWidget *row) {
            return row->y() <= y && y <= row->geometry().bottom();
        });
        if (!covered)
            return QStringLiteral("nothing at y %1").arg(y);
    }
    return QString();
}

} // namespace

class TestChatListView : public QObject
{
    Q_OBJECT

private slots:
    void opensAtTheNewestWithFewRows()
    {
        List list(5000);
        QVERIFY(list.view->isAtBottom());
        QVERIFY(list.view->rowOf(QStringLiteral("m4999")));
        QVERIFY(!list.view->rowOf(QStringLiteral("m0")));
        QCOMPARE(faultOf(list), QString());
    }

    // Random inserts, updates, removals and scrolls keep the rows in step.
    void rowsFollowEveryChange_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 8; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }

    void rowsFollowEveryChange()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        List list(300, &random);
        // Past the ids m0 to m299 that List makes, so an inserted message never repeats an id that
        // rowOf looks up.
        int next = 1000;
        for (int step = 0; step < 200; ++step) {
            const int size = list.controller.size();
            const int kind = int(random.bounded(5));
            // Kinds 3 and 4 both scroll. Below five messages each step inserts, which also keeps
            // bounded(size) from being asked for an index into an empty list.
            if (kind == 0 || size < 5) {
                list.controller.insert(int(random.bounded(size + 1)),
                                       message(QStringLiteral("m%1").arg(next++), 20 + int(random.bounded(80))));
            } else if (kind == 1) {
                const int index = int(random.bounded(size));
                list.controller.update(index, message(list.controller.at(index).id, 20 + int(random.bounded(80))));
            } else if (kind == 2) {
                list.controller.remove(int(random.bounded(size)));
            } else {
                QScrollBar *bar = list.view->verticalScrollBar();
                bar->setValue(int(random.bounded(bar->maximum() + 1)));
            }
            QCoreApplication::processEvents();
            const QString fault = faultOf(list);
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("step %1: ").arg(step) + fault));
        }
    }

    void olderPagesKeepTheReadersPlace()
    {
        List list(200);
        QScrollBar *bar = list.view->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QCoreApplication::processEvents();
        // The first message whose row starts inside the viewport.
        QString anchor;
        for (int i = 0; i < list.controller.size() && anchor.isEmpty(); ++i) {
            if (list.view->rowOf(list.controller.at(i).id) && list.screenY(list.controller.at(i).id) >= 0)
                anchor = list.controller.at(i).id;
        }
        QVERIFY(!anchor.isEmpty());
        const int before = list.screenY(anchor);
        for (int i = 0; i < 30; ++i)
            list.controller.insert(i, message(QStringLiteral("old%1").arg(i), 70));
        QCoreApplication::processEvents();
        // The 30 older messages add 30 * 70 = 2100 above the anchor. screenY subtracts the scroll
        // value, so it stays equal only if the bar moved by as much as the row did.
        QCOMPARE(list.screenY(anchor), before);
        QVERIFY(!list.view->rowOf(QStringLiteral("old0")));
    }

    void newMessagesFollowOnlyAReaderAtTheBottom()
    {
        List list(100);
        list.controller.insert(list.controller.size(), message(QStringLiteral("new1"), 60));
        QCoreApplication::processEvents();
        QVERIFY(list.view->isAtBottom());
        QVERIFY(list.view->rowOf(QStringLiteral("new1")));
        list.view->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        // Now the reader is at the top, so the next message must leave both the scroll value and
        // the first row where they are.
        const int y = list.screenY(QStringLiteral("m0"));
        list.controller.insert(list.controller.size(), message(QStringLiteral("new2"), 60));
        QCoreApplication::processEvents();
        QCOMPARE(list.top(), 0);
        QCOMPARE(list.screenY(QStringLiteral("m0")), y);
    }
};

QTEST_MAIN(TestChatListView)
#include "test_chat_list_view.moc"

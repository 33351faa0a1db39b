/*
 * Pages the booking calendar forward until a time shows, checking three months in the loop and a
 * fourth in the last wait.
 */
#include "support/slot_page.h"

#include "support/person_walk.h"

namespace testing_support {

bool untilAMonthWithHours(PersonWalk &walk, bool byKeyboard)
{
    const QString time = QStringLiteral("intake-slot-option");
    const QString none = QStringLiteral("intake-schedule-no-slots");
    const QString next = QStringLiteral("intake-calendar-next");
    for (int month = 0; month < 3; ++month) {
        if (!walk.waitFor([&] { return walk.find(time) || walk.find(none); }, QStringLiteral("the month's times")))
            return false;
        if (walk.find(time))
            return true;
        if (byKeyboard) {
            // Focus is checked before each Tab, so an arrow already focused needs none; the check
            // after the loop catches 80 presses that never reached it.
            for (int i = 0; i < 80 && !walk.focusInside(next); ++i)
                if (!walk.key(Qt::Key_Tab))
                    return false;
            if (!walk.focusInside(next) || !walk.key(Qt::Key_Space))
                return false;
        } else if (!walk.click(next)) {
            return false;
        }
        // The next month loads: its days' times replace the empty day's note.
        if (!walk.waitGone(none))
            return false;
    }
    // Reached after three empty months; here only a time counts, not the empty note.
    return walk.waitFor(time);
}

} // namespace testing_support

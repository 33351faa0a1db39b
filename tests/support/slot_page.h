#pragma once

// The booking slot page opens on the clinic's current month; on a month's last
// days none of its days may have hours left (29 February at 11:00, say), and
// a person moves on to the next month with the calendar's arrow.

namespace testing_support {

class PersonWalk;

// Waits for the slot page's times and, while the month shown has none, moves
// on a month: with the arrow's key after tabbing to it when `byKeyboard`,
// else with a click. False (the reason in walk.why()) when none of the next
// few months has times.
bool untilAMonthWithHours(PersonWalk &walk, bool byKeyboard);

} // namespace testing_support

/*
 * Defines three fixed hour blocks and tests slots against them. They do not overlap, and hours 0
 * to 7 belong to none.
 */
#include "models/availability/availability_block.h"

namespace models {

bool AvailabilityBlock::contains(const StaffHourSlot &slot) const
{
    const QString &start = slot.start();
    const qsizetype colon = start.indexOf(QLatin1Char(':'));
    bool ok = false;
    // A colon at 0 or missing (-1) leaves ok false, as does a non-numeric hour such as "ab:00".
    // Minutes are ignored: "12:45" gives 12 and still counts as Mañana, whose upper hour is 12.
    const int hour = colon > 0 ? start.left(colon).toInt(&ok) : -1;
    if (!ok)
        return false;
    return fromHour <= hour && hour <= toHour;
}

const AvailabilityBlock &AvailabilityBlock::manana()
{
    static const AvailabilityBlock block{QStringLiteral("Mañana"), 8, 12};
    return block;
}

const AvailabilityBlock &AvailabilityBlock::tarde()
{
    static const AvailabilityBlock block{QStringLiteral("Tarde"), 13, 17};
    return block;
}

const AvailabilityBlock &AvailabilityBlock::noche()
{
    static const AvailabilityBlock block{QStringLiteral("Noche"), 18, 23};
    return block;
}

const QList<AvailabilityBlock> &AvailabilityBlock::all()
{
    static const QList<AvailabilityBlock> blocks{manana(), tarde(), noche()};
    return blocks;
}

} // namespace models

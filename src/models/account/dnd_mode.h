#pragma once

// Which weekly schedule do-not-disturb follows: notices arrive normally only
// during the therapist's offered hours (`workingHours`, wire value 0) or only
// during the hours of the custom week kept with the preferences (`custom`, 1).
enum class DndMode {
    workingHours,
    custom,
};

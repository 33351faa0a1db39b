#pragma once

// The kinds of notice a therapist can switch off, in the order the
// notifications screen lists them. On the wire each is its bit value, 2 to
// the power of its position (1 for the first, 256 for the last).
enum class StaffNotificationCategory {
    newReservations,
    cancellations,
    upcomingSession,
    noteReady,
    transferredPatients,
    silenceDuringSession,
    hidePatientData,
    planUsage,
    productNews,
};

inline constexpr int kStaffNotificationCategoryCount = int(StaffNotificationCategory::productNews) + 1;

constexpr int notificationCategoryBit(StaffNotificationCategory category)
{
    return 1 << int(category);
}

#pragma once

#include "app_export.h"

// The in-memory state of a patient's public intake and portal. Sign-out clears
// what it holds for the signed-in user; it is looked up only when the locator
// has it.
class APP_EXPORT BookingFlowService
{
public:
    virtual ~BookingFlowService();

    // Forgets the signed-in user's professional, form, answers, contact data and
    // reservations, keeping only the modality text. Never fails.
    virtual void clearSessionState() = 0;
};

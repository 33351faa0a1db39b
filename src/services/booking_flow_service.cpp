/*
 * Gives the interface its virtual destructor out of line, in one translation unit.
 */
#include "services/booking_flow_service.h"

BookingFlowService::~BookingFlowService() = default;

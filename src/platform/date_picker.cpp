/*
 * Gives the date picker interface its out-of-line virtual destructor.
 */
#include "platform/date_picker.h"

namespace platform {

DatePicker::~DatePicker() = default;

} // namespace platform

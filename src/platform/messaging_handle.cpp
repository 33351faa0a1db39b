#include "platform/messaging_handle.h"

namespace platform {

MessagingHandle::~MessagingHandle() = default;

MessagingHandle *MessagingHandle::platformInstance()
{
    // Windows and Linux desktops offer no push messaging to this program.
    return nullptr;
}

} // namespace platform

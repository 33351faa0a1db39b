/*
 * Builds an updated copy of a message and leaves the original untouched.
 */
#include "models/chat/chat_msg.h"

namespace models {

ChatMsg ChatMsg::copyWith(const Changes &changes) const
{
    Fields f = _f;
    if (changes.id)
        f.id = *changes.id;
    // Tests presence, so a given false clears the flag.
    if (changes.sending)
        f.sending = *changes.sending;
    if (changes.failed)
        f.failed = *changes.failed;
    if (changes.seen)
        f.seen = *changes.seen;
    return ChatMsg(std::move(f));
}

} // namespace models

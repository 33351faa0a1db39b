#pragma once

#include "models/patient_side/client_chat_message.h"

#include <QList>

class QVBoxLayout;

// The lines of the coordination chat, oldest at the top and newest at the
// bottom: notice lines as centred pills, the rest as bubbles (the patient's
// at the right).
namespace client_chat_lines {

// Empties `column` and fills it with `newestFirst` in reading order, with the
// compact bubbles and pills or the desktop ones.
void fill(QVBoxLayout *column, const QList<models::ClientChatMessage> &newestFirst, bool compact);

} // namespace client_chat_lines

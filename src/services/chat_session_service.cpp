/*
 * Holds only the destructor, defaulted out of line in this source file.
 */
#include "services/chat_session_service.h"

ChatSessionService::~ChatSessionService() = default;

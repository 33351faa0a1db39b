#include "services/chat/chat_session_service.h"

ChatSessionService::~ChatSessionService() = default;

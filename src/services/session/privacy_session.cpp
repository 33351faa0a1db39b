/*
 * Gives the abstract session interface its out-of-line virtual destructor.
 */
#include "services/session/privacy_session.h"

PrivacySession::~PrivacySession() = default;

/*
 * Holds only the defaulted destructor of PrivacySession, kept out of line.
 */
#include "services/privacy_session.h"

PrivacySession::~PrivacySession() = default;

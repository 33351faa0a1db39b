/*
 * Holds the out-of-line virtual destructor of the abstract sign-in interface.
 */
#include "firebase/firebase_auth.h"

FirebaseAuth::~FirebaseAuth() = default;

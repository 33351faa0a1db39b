#include "firebase/firebase_auth.h"

FirebaseAuth::~FirebaseAuth() = default;

FirebaseAuthException::FirebaseAuthException(QString code, QString message)
    : std::runtime_error((message.isEmpty() ? code : message).toStdString()),
      _code(std::move(code)),
      _message(std::move(message))
{
}

#pragma once

#include "app_export.h"

#include <QPointer>

class QLineEdit;

// A field whose entry the program checks and may refuse (a password): after
// each refusal the field takes the keys back with its whole text selected,
// so Enter tries the same again and the next key typed replaces it instead
// of being added to the refused text.
//
// The screen tells it how many refusals its model has met so far; each new
// one is answered once, and only while the field is on screen.
class APP_EXPORT RefusedEntry
{
public:
    RefusedEntry(QLineEdit *field, int refusals);

    void follow(int refusals);

    // The answer to one refusal, for a screen that tells refusals apart itself.
    static void takeBack(QLineEdit *field);

private:
    QPointer<QLineEdit> _field;
    int _seen;
};

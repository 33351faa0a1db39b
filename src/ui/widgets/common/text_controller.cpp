/*
 * Holds a string and signals its changes; setting an equal text emits nothing, so echoes stop.
 */
#include "ui/widgets/common/text_controller.h"

TextController::TextController(const QString &text, QObject *parent) : QObject(parent), _text(text) {}

void TextController::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    emit textChanged(_text);
}

#include "moc_text_controller.cpp"

#pragma once

#include "app_export.h"
#include "ui/widgets/common/text_line.h"

class ChatComposerEdit;

// The one line under a chat composer that says a paste was cut to the
// field's limit ("chat-composer-aviso"). Hidden until a cut; it goes once the
// field is emptied (the message sent or the text erased).
class APP_EXPORT ChatComposerNotice final : public TextLine
{
public:
    explicit ChatComposerNotice(ChatComposerEdit *edit, QWidget *parent = nullptr);
};

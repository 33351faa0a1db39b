#pragma once

#include "app_export.h"

#include <QString>
#include <QWidget>

#include <functional>

class AppButton;
class TextLine;

// Under an open section editor whose text did not reach the server: what
// happened and what to do, then the request's own reason in smaller type.
// Hidden while there is nothing to say.
class APP_EXPORT NoteSaveFailure : public QWidget
{
    Q_OBJECT

public:
    explicit NoteSaveFailure(QWidget *parent = nullptr);

    // An empty message hides it.
    void setFailure(const QString &message, const QString &detail);
    // The same place and form for a notice that is not a failure (text
    // recovered, a note reloaded under the editor): drawn in the accent.
    void setNotice(bool notice);
    // When the text cannot be saved at all, the way to keep it: a copy
    // button under the texts ("note-save-failure-action"); an empty label
    // hides it.
    void setAction(const QString &label, std::function<void()> onPressed);

private:
    // Scrolls the page around it, once laid out, so the notice is read.
    void bringIntoView();

    TextLine *_message;
    TextLine *_detail;
    AppButton *_action;
};

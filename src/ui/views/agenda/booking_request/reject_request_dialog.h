#pragma once

#include "app_export.h"

#include <QWidget>

#include <functional>

class AppTextArea;

// Asks for an optional reason before a booking request is rejected. Closes
// through the desktop dialog service with the text as typed, or with no
// value when closed without rejecting.
class APP_EXPORT RejectRequestDialog : public QWidget
{
    Q_OBJECT

public:
    // `typed`: the reason the field starts with (one typed before and not sent).
    // `onTyped` hears each change of the reason (what was written outlives
    // the dialog).
    explicit RejectRequestDialog(const QString &firstName, const QString &typed = QString(),
                                 std::function<void(const QString &)> onTyped = {}, QWidget *parent = nullptr);

    AppTextArea *reasonField() const { return _reason; }

private:
    void submit();

    AppTextArea *_reason = nullptr;
};

#pragma once

#include "app_export.h"
#include "ui/widgets/common/notice_banner.h"

// A rounded warning notice of the patient side: warning colours, an alert
// icon and the given text.
class APP_EXPORT ClientWarnNotice : public NoticeBanner
{
    Q_OBJECT

public:
    explicit ClientWarnNotice(const QString &text, QWidget *parent = nullptr);
    void setText(const QString &text);
};

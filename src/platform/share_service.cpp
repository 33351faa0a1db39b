/*
 * Answers each share request with false and uses neither argument.
 */
#include "platform/share_service.h"

core::Task<bool> DesktopShareService::shareText(QString text, QString subject)
{
    Q_UNUSED(text);
    Q_UNUSED(subject);
    co_return false;
}

#include "ui/widgets/patient_side/client_warn_notice.h"

#include "ui/theme/lucide_icons.h"

ClientWarnNotice::ClientWarnNotice(const QString &text, QWidget *parent)
    : NoticeBanner({text, AppIcon(LucideIcons::alertTriangle), NoticeBannerTone::warn, {}}, parent)
{
    setObjectName(QStringLiteral("client-warn-notice"));
}

void ClientWarnNotice::setText(const QString &text)
{
    Params changed = params();
    changed.message = text;
    setParams(changed);
}

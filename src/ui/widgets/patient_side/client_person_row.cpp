#include "ui/widgets/patient_side/client_person_row.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ClientPersonRow::ClientPersonRow(Params params, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("client-person-row"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    _avatar = new AppAvatar(AppAvatar::Params{.initials = params.initials, .size = params.avatarSize});
    row->addWidget(_avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    _name = new TextLine(params.name, AppTextStyles::sans(700, 16, 22), PaletteRole::text);
    _name->setMaxLines(1);
    _name->setElide(true);
    if (!params.nameKey.isEmpty())
        _name->setObjectName(params.nameKey);
    _subtitle = new TextLine(params.subtitle, AppDesktopText::meta(), PaletteRole::textMuted);
    texts->addWidget(_name);
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);
}

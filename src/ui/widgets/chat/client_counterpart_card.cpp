/*
 * Builds a card with an avatar beside a name and an optional second line. The constructor creates
 * the widgets empty, hands their container to the base card and then fills them through
 * setContent, the same path later updates take.
 */
#include "ui/widgets/chat/client_counterpart_card.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ClientCounterpartCard::ClientCounterpartCard(Params params, QWidget *parent) : AppCard(AppCard::Params{}, parent)
{
    setObjectName(QStringLiteral("client-counterpart-card"));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    _avatar = new AppAvatar({}, content);
    row->addWidget(_avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _name = new TextLine(QString(), AppTextStyles::title(), PaletteRole::text, content);
    _name->setMaxLines(2);
    _subtitle = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted, content);
    texts->addWidget(_name);
    texts->addWidget(_subtitle);
    row->addLayout(texts, 1);
    AppCard::Params card;
    card.child = content;
    setParams(card);
    setContent(std::move(params));
}

void ClientCounterpartCard::setContent(Params params)
{
    // A missing photo address becomes an empty string, for which AppAvatar starts no load and
    // paints the initials.
    _avatar->setParams({params.initials, params.avatarUrl.value_or(QString()), 48, AppAvatarTone::primary});
    _name->setText(params.name);
    // Trimmed first, so a subtitle of spaces counts as blank; the hidden line then takes no room
    // in the layout and the name centres against the avatar alone.
    const QString subtitle = params.subtitle.value_or(QString()).trimmed();
    _subtitle->setText(subtitle);
    _subtitle->setVisible(!subtitle.isEmpty());
}

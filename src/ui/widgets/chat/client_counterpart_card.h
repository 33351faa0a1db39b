#pragma once

#include "app_export.h"
#include "ui/widgets/common/app_card.h"

#include <optional>

class AppAvatar;
class TextLine;

// Who the patient talks to: avatar (photo or initials), name and, when not
// blank, a line under it (the practice).
class APP_EXPORT ClientCounterpartCard : public AppCard
{
    Q_OBJECT

public:
    struct Params {
        QString initials;
        QString name;
        std::optional<QString> avatarUrl;
        std::optional<QString> subtitle;
    };

    explicit ClientCounterpartCard(Params params, QWidget *parent = nullptr);
    void setContent(Params params);

private:
    AppAvatar *_avatar;
    TextLine *_name;
    TextLine *_subtitle;
};

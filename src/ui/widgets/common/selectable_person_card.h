#pragma once

#include "app_export.h"
#include "ui/widgets/common/status_chip.h"
#include "ui/widgets/common/tap_surface.h"

#include <functional>
#include <optional>

class AppAvatar;
class TextLine;

// A person to choose from a list (for example the patient of a new booking):
// avatar, name, a line under it, an optional state chip, and a round mark
// that fills with a check when chosen.
class APP_EXPORT SelectablePersonCard : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        QString initials;
        QString displayName;
        QString subtitle;
        bool selected = false;
        std::function<void()> onTap;
        std::optional<StatusChip::Params> chip;
    };

    explicit SelectablePersonCard(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }
    void setSelected(bool selected);

    AppAvatar *avatar() const { return _avatar; }
    StatusChip *chip() const { return _chip; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyParams();
    QRectF markRect() const;

    Params _params;
    AppAvatar *_avatar;
    TextLine *_name;
    TextLine *_subtitle;
    QWidget *_chipRow;
    StatusChip *_chip;
};

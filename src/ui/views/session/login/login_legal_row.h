#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"
#include "ui/widgets/common/wrap_row.h"

#include <QColor>

#include <functional>

class TextLink;

// "Al continuar aceptas los Términos y la Política de privacidad." on the
// sign-in page: the two links are the kit's links, so each is one Tab stop
// with the kit's ring (a rich-text label is a stop of its own before its
// links and marks the focused one with the platform's dotted rectangle).
class APP_EXPORT LoginLegalRow final : public WrapRow
{
    Q_OBJECT

public:
    struct Params {
        AppTextStyle style;
        QColor text;
        QColor link;
        std::function<void()> onOpen;
    };

    explicit LoginLegalRow(const Params &params, QWidget *parent = nullptr);

    QList<TextLink *> links() const { return _links; }

private:
    QList<TextLink *> _links;
};

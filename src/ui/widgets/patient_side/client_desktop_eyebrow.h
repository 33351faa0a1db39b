#pragma once

#include "app_export.h"
#include "ui/widgets/common/text_line.h"

#include <optional>

// A small caption above a title or inside a patient card: the text in
// capitals (accents kept), desktop overline style, muted unless a colour is given.
class APP_EXPORT ClientDesktopEyebrow : public TextLine
{
    Q_OBJECT

public:
    explicit ClientDesktopEyebrow(const QString &text, std::optional<ThemeColor> color = std::nullopt,
                                  QWidget *parent = nullptr);
};

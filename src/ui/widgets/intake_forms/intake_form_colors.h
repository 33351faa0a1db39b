#pragma once

#include "app_export.h"
#include "ui/theme/theme_color.h"

// The colours that tell a form's audience apart: children's and adolescents'
// forms in the assistant's violet, adults' forms in the primary colour.
struct IntakeAudienceColors {
    ThemeColor foreground;
    ThemeColor background;
};

APP_EXPORT IntakeAudienceColors intakeAudienceColors(bool esInfantojuvenil);

/*
 * Picks the theme's foreground and background role pair for a form's audience.
 */
#include "ui/widgets/intake_forms/intake_form_colors.h"

IntakeAudienceColors intakeAudienceColors(bool esInfantojuvenil)
{
    if (esInfantojuvenil)
        return {PaletteRole::ai, PaletteRole::aiSoft};
    return {PaletteRole::primary, PaletteRole::primarySoft};
}

/*
 * Turns a session's status into palette roles rather than fixed colours, so the box resolves them
 * against the current palette each time it paints.
 */
#pragma once

#include "ui/theme/palette_role.h"
#include "ui/views/agenda/agenda/agenda_session.h"

// Fill and text of a session box or chip, by its status.
struct AgendaSessionColors {
    PaletteRole fill;
    PaletteRole text;
};

inline AgendaSessionColors agendaSessionColors(AgendaStatus status)
{
    switch (status) {
    case AgendaStatus::noteReady:
        return {PaletteRole::surfaceMuted, PaletteRole::textMuted};
    case AgendaStatus::reviewNote:
        return {PaletteRole::aiSoft, PaletteRole::text};
    case AgendaStatus::next:
        return {PaletteRole::primary, PaletteRole::onPrimary};
    case AgendaStatus::upcoming:
        return {PaletteRole::primarySoft, PaletteRole::text};
    }
    // A status matching no case gets the same look as upcoming; without this return, flowing off
    // the end would be undefined behaviour.
    return {PaletteRole::primarySoft, PaletteRole::text};
}

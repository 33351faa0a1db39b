#pragma once

// The groups of the desktop sidebar, top to bottom. The first three are lists
// (only `ajustes` carries a title); the `footer` sections are the credits card
// and the account row at the foot of the sidebar.
enum class DesktopSectionGroup {
    main,
    ajustes,
    red,
    footer,
};

#pragma once

// Colour schemes of AppAvatar (background / initials, palette roles):
// primary primarySoft / primary; neutral surfaceMuted / text; surface surface / text.
enum class AppAvatarTone { primary, neutral, surface };

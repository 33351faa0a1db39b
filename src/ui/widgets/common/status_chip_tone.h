#pragma once

// Colour schemes of StatusChip (background / content, palette roles):
// neutral surfaceMuted / text; primary primarySoft / primary; ai aiSoft / ai;
// warn warningSoft / warning; outline surface / text with a 1 px border;
// surface surface / text.
enum class StatusChipTone { neutral, primary, ai, warn, outline, surface };

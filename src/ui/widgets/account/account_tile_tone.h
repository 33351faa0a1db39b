#pragma once

// The colour pair of a navigation tile's icon square: the primary colour on
// its tint, or the AI accent on its tint.
enum class AccountTileTone { primary, ai };

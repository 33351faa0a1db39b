#pragma once

// Accent on background of NoticeBanner: warn warning on warningSoft,
// primary primary on primarySoft.
enum class NoticeBannerTone { warn, primary };

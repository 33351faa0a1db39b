#pragma once

// Colour schemes of AppButton, by palette role:
// primary: primary / onPrimary; secondary: surface / text with a 1 px
// borderStrong outline; ai: aiSoft / ai; record: record / onRecord;
// text: transparent / primary.
enum class AppButtonVariant { primary, secondary, ai, record, text };

#pragma once

#include "app_export.h"

#include <QString>

#include <optional>

namespace utils {

// Prices as therapists type them, in the Rioplatense way: a dot groups
// thousands and a comma separates the decimals. Every price field reads and
// writes through this pair, so "2.500" is always 2500 and never 2.5.

// Trims, drops every dot and blank, reads a comma as the decimal separator:
// "1.500" is 1500, "1.234,5" is 1234.5, "12.5" is 125; "1,2,3", letters or an
// empty text give nothing.
APP_EXPORT std::optional<double> parsearPrecio(const QString &texto);

// The booking settings' reference price, where "1.5" is one and a half: a dot
// groups thousands only before groups of exactly three digits after a first
// group of one to three that does not start with 0 ("1.500" is 1500,
// "12.345,5" is 12345.5); otherwise a single dot is the decimal point ("1.5"
// and "1.50" are 1.5, "0.500" is 0.5). A comma is always the decimal mark
// ("1,5" is 1.5). Only digits, dots and one comma are read after trimming:
// blanks inside, signs, letters, a dot after the comma or two dots that do
// not group thousands give nothing.
APP_EXPORT std::optional<double> parsearPrecioPuntoDecimal(const QString &texto);

// A price above 0 with dots between thousands and at most two decimals after a
// comma (2500 → "2.500", 1234.5 → "1.234,5", 2000.25 → "2.000,25"); 0 or
// below gives an empty text.
APP_EXPORT QString formatearPrecio(double valor);

} // namespace utils

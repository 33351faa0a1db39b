#pragma once

#include "app_export.h"

#include <QPainterPath>
#include <QString>

#include <stdexcept>

// Numbers under a command the interpreter does not know (or under none).
class APP_EXPORT UnsupportedSvgCommandError : public std::invalid_argument
{
public:
    explicit UnsupportedSvgCommandError(const QString &command);
};

// The part of the SVG path grammar the brand marks use: move, line and cubic
// curve, absolute and relative, and close. Numbers may start with their
// decimal point and follow one another without separators ("1-2" is two).
// A command repeats while numbers follow; after a move it continues as a line.
APP_EXPORT QPainterPath svgPath(const QString &data);

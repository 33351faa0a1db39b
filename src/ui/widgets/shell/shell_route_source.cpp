/*
 * Defines the interface's destructor out of line, beside its generated moc code.
 */
#include "ui/widgets/shell/shell_route_source.h"

ShellRouteSource::~ShellRouteSource() = default;

#include "moc_shell_route_source.cpp"

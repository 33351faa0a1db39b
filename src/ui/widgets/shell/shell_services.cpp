/*
 * Holds the out-of-line destructor and moc code of the abstract interface.
 */
#include "ui/widgets/shell/shell_services.h"

ShellServices::~ShellServices() = default;

#include "moc_shell_services.cpp"

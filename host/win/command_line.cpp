/*
 * Splits the process's command line by the shell's rules and hands the UTF-16 pieces to the core,
 * which makes the argument list.
 */
#include "host/win/command_line.h"

#include "host/core/command_line_arguments.h"

#include <windows.h>
#include <shellapi.h>

namespace hostwin {

std::vector<std::string> commandLineArguments()
{
    int count = 0;
    wchar_t **split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split)
        return {};
    std::vector<std::u16string> commandLine;
    for (int i = 0; i < count; ++i) {
        const wchar_t *argument = split[i] ? split[i] : L"";
        // wchar_t has 16 bits on Windows, so the cast keeps each unit; the text is copied before
        // LocalFree() drops the block.
        commandLine.emplace_back(reinterpret_cast<const char16_t *>(argument));
    }
    LocalFree(split);
    return hostcore::entryArguments(commandLine);
}

} // namespace hostwin

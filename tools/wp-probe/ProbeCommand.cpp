/*
 * Keeps the process-wide list of wp-probe sub-commands sorted by name, so the help text lists them
 * alphabetically. Commands are looked up by exact name, and printLine writes one line to standard
 * output and flushes it.
 */
#include "ProbeCommand.h"

#include <algorithm>
#include <cstdio>

namespace {

std::vector<ProbeCommand> &registry()
{
    // A function-local static is built on first use, so registrars in other files can add to it
    // during static initialisation in any file order.
    static std::vector<ProbeCommand> commands;
    return commands;
}

} // namespace

void ProbeCommands::add(const ProbeCommand &command)
{
    auto &commands = registry();
    // A duplicate name goes in before the earlier entry, so find returns the newer one.
    const auto at = std::lower_bound(commands.begin(), commands.end(), command.name,
                                     [](const ProbeCommand &c, const QString &name) { return c.name < name; });
    commands.insert(at, command);
}

const ProbeCommand *ProbeCommands::find(const QString &name)
{
    for (const auto &command : registry()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

const std::vector<ProbeCommand> &ProbeCommands::all()
{
    return registry();
}

void printLine(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

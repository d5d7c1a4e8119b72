#pragma once

#include "ProbeOptions.h"

#include <QString>

#include <vector>

// One wp-probe sub-command. Each command's source file registers itself with
// a file-scope `ProbeCommandRegistrar`, so adding a command touches no other
// file.
struct ProbeCommand {
    QString name;
    QString usage;                         // its part of the help text
    int (*run)(const ProbeOptions &options);
};

class ProbeCommands {
public:
    static void add(const ProbeCommand &command);
    static const ProbeCommand *find(const QString &name);
    static const std::vector<ProbeCommand> &all();
};

// One line of a command's output, flushed at once: streams print as they run.
void printLine(const QString &line);

struct ProbeCommandRegistrar {
    explicit ProbeCommandRegistrar(const ProbeCommand &command) { ProbeCommands::add(command); }
};

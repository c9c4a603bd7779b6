#pragma once

#include "batch/options/Options.h"

#include <span>
#include <string>

namespace vornel::batch {

// One option of the command line: how it is written, what --help says of it, and what
// it sets. The parser, --help and the shell completion (which reads --help) all come
// from the one table of these.
struct OptionEntry {
    const char* name;     // the long name, without "--"
    char letter;          // the short form, or 0
    enum class Value { None, Required, Optional } value;
    const char* valueName; // for --help: FILE, DIR, N, or the values listed as a|b|c
    const char* help;      // lines after the first start with '\n'
    // Sets the option's field from its value ("" for an option without one); throws
    // UsageError for a value it cannot take.
    void (*apply)(Options&, const std::string& value);
};

std::span<const OptionEntry> optionTable();

// The "Options:" part of --help, from the table.
std::string optionsHelp();

} // namespace vornel::batch

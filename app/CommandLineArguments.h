#pragma once

#include "recount/RunScope.h"

#include <QString>
#include <QStringList>

namespace vornel::app {

// The two arguments the program looks at, as the operator typed them.
struct CommandLineArguments {
    QString first;  // a product id
    QString second; // the switch
};

// The caller has split the command line already: double quotes inside an argument are
// dropped, an argument that is then empty counts for nothing, and only the first two
// count. `arguments` excludes the program's own name.
CommandLineArguments splitArguments(const QStringList& arguments);

// An argument in the database's Big5 bytes; throws std::runtime_error naming it when it
// has no Big5 form, so a product id never silently turns into another.
std::string big5Argument(const QString& argument);

// "PRODUCT -a": the second argument is exactly the switch.
bool isSingleProductSwitch(const CommandLineArguments& arguments);

// What the run corrects: with the switch, the first argument's product, else every
// product. An id without a Big5 form reads as empty here; the start-up handler reports
// it before a single-product run could start.
recount::RunScope runScopeFrom(const CommandLineArguments& arguments);

} // namespace vornel::app

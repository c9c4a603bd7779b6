/*
 * Reduces the command line to a product id and a switch, and derives from them which products a
 * run covers. The result of splitArguments feeds the other functions.
 */
#include "app/CommandLineArguments.h"

#include "db/TextCodec.h"

#include <stdexcept>

namespace vornel::app {

CommandLineArguments splitArguments(const QStringList& arguments) {
    QStringList kept;
    for (QString argument : arguments) {
        argument.remove(QLatin1Char('"'));
        if (argument.isEmpty()) continue;
        kept.append(argument);
        if (kept.size() == 2) break;
    }
    // value() gives an empty string for an index that is not there, so a bare start yields two
    // empty fields.
    return {kept.value(0), kept.value(1)};
}

std::string big5Argument(const QString& argument) {
    try {
        return db::big5FromUtf8(argument.toStdString());
    } catch (const db::EncodingError&) {
        throw std::runtime_error("The command-line argument \"" + argument.toStdString() +
                                 "\" cannot be written in Big5");
    }
}

bool isSingleProductSwitch(const CommandLineArguments& arguments) {
    // The comparison is case-sensitive: "-A" does not count.
    return arguments.second == QLatin1String("-a");
}

recount::RunScope runScopeFrom(const CommandLineArguments& arguments) {
    if (!isSingleProductSwitch(arguments)) return recount::RunScope::allProducts();
    try {
        return recount::RunScope::oneProduct(db::big5FromUtf8(arguments.first.toStdString()));
    } catch (const db::EncodingError&) {
        return recount::RunScope::oneProduct(std::string());
    }
}

} // namespace vornel::app

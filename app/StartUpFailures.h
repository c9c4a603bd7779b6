#pragma once

#include <QString>

#include <filesystem>
#include <string>

namespace vornel::app {

// Both are called while a failure is being handled and look at that failure.

// For a definition file that is not there: where else it was looked for and how to start
// from the example; else nothing.
std::string missingDefinitionAdvice();

// For the failures an operator mends in the definition file `definitionFile` (the file
// missing, its connection section missing, the login refused): what went wrong in
// Traditional Chinese, naming the file, to go before the data layer's English; else empty.
QString definitionFailureInChinese(const std::filesystem::path& definitionFile);

} // namespace vornel::app

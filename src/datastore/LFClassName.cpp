/*
 * Turns a type_info into readable text, falling back to the raw name whenever demangling fails.
 */
#include "datastore/LFClassName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

QString LFClassName(const std::type_info &type)
{
    int status = 0;
    // __cxa_demangle allocates with malloc, so the unique_ptr frees the result with free on every
    // path.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
}

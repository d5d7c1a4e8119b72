#pragma once

#include <QString>

#include <typeinfo>

// The readable C++ name of a class, used where a class is described or
// registered by its name.
QString LFClassName(const std::type_info &type);

template <class T>
QString LFClassName()
{
    return LFClassName(typeid(T));
}

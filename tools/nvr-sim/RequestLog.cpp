/*
 * Stores request records under a mutex and renders them as a JSON array with one object per
 * request.
 */
#include "RequestLog.h"

nlohmann::json RequestRecord::toJson() const
{
    auto headerObject = nlohmann::json::object();
    for (const auto &[name, value] : headers) {
        // Joins repeated header names with ", ": two values "a" and "b" give "a, b". The first
        // occurrence finds the slot null.
        auto &slot = headerObject[name];
        slot = slot.is_null() ? value : slot.get<std::string>() + ", " + value;
    }
    return {{"method", method}, {"path", path},   {"query", query},
            {"version", version}, {"user", user}, {"auth", auth},
            {"tls", tls},         {"headers", headerObject}, {"status", status}};
}

void RequestLog::append(RequestRecord record)
{
    std::lock_guard lock(mMutex);
    mRecords.push_back(std::move(record));
}

void RequestLog::clear()
{
    std::lock_guard lock(mMutex);
    mRecords.clear();
}

nlohmann::json RequestLog::toJson() const
{
    std::lock_guard lock(mMutex);
    auto out = nlohmann::json::array();
    for (const auto &record : mRecords)
        out.push_back(record.toJson());
    return out;
}

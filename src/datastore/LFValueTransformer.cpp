/*
 * Keeps a process-wide name-to-transformer map behind one mutex, and gives the base transformer an
 * identity transform.
 */
#include "datastore/LFValueTransformer.h"

#include <QHash>

#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const LFValueTransformer>> transformers;
};

Registry &registry()
{
    // A function-local static is built on first use, and C++ makes that initialisation
    // thread-safe.
    static Registry instance;
    return instance;
}

} // namespace

LFValueTransformer::~LFValueTransformer() = default;

QVariant LFValueTransformer::transformedValue(const QVariant &value) const
{
    return value;
}

void LFValueTransformer::setValueTransformer(std::shared_ptr<const LFValueTransformer> transformer,
                                             const QString &name)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.transformers.insert(name, std::move(transformer));
}

std::shared_ptr<const LFValueTransformer> LFValueTransformer::valueTransformerForName(const QString &name)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    // An unregistered name yields a null pointer.
    return r.transformers.value(name);
}

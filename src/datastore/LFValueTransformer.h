#pragma once

#include "datastore/LFClassName.h"

#include <QString>
#include <QVariant>

#include <memory>

// A value transformer that can register one instance of its class in the
// process-wide registry under the class's name. The base passes values through.
class LFValueTransformer
{
public:
    virtual ~LFValueTransformer();

    virtual QVariant transformedValue(const QVariant &value) const;

    template <class Transformer>
    static void registerValueTransformer()
    {
        setValueTransformer(std::make_shared<const Transformer>(), LFClassName<Transformer>());
    }

    // The registry; the transformer registered last under a name wins.
    static void setValueTransformer(std::shared_ptr<const LFValueTransformer> transformer,
                                    const QString &name);
    static std::shared_ptr<const LFValueTransformer> valueTransformerForName(const QString &name);
};

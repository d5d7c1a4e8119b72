/*
 * Tests LFDynamicClass, where a class registers named typed accessors that read and write internal
 * keys, or key paths, of a dictionary that values can share. TestCamera registers getter-setter
 * pairs of several kinds, one getter only and two entries with empty names. TestPtzCamera extends
 * its base by calling the base's populate function first, and TestLens registers nothing. The
 * tests cover the stored number types and conversions, the registry's contents for each class,
 * errors thrown as std::invalid_argument, equality, hashing and copying that follow the
 * dictionary, and building arrays of values from lists of shared dictionaries.
 */
#include "datastore/LFDynamicClass.h"

#include <gtest/gtest.h>

#include <stdexcept>

class TestCamera : public LFDynamicClass<TestCamera>
{
public:
    using LFDynamicClass::LFDynamicClass;

    // The base registration adds no entries, as the count of 9 in the registry test shows: four
    // pairs plus one getter.
    static void populateDynamicPropertyList(LFDynamicPropertyList &list)
    {
        LFDynamicValue::populateDynamicPropertyList(list);
        list.addNSUIntegerTypeGetterSetterNamed(QStringLiteral("dataLength"), QStringLiteral("L"));
        list.addDoubleTypeGetterSetterNamed(QStringLiteral("rate"), QStringLiteral("R"));
        list.addBOOLTypeGetterSetterNamed(QStringLiteral("enabled"), QStringLiteral("E"));
        // A key path into the nested dictionary "info". The test creates that dictionary first so
        // that the setter has somewhere to write.
        list.addObjCTypeGetterSetterNamed(QStringLiteral("name"), QStringLiteral("info.name"));
        // Getter only, so calling set on "frozen" throws.
        list.addNSUIntegerTypeGetterNamed(QStringLiteral("frozen"), QStringLiteral("F"));
        // Entries with an empty external name register nothing and cannot be found.
        list.addObjCTypeGetterSetterNamed(QString(), QStringLiteral("X"));
        list.addBOOLTypeGetterSetterNamed(QString(), QStringLiteral("Y"));
    }
};

// Inherits TestCamera's accessors and adds one of its own.
class TestPtzCamera : public LFDynamicClass<TestPtzCamera, TestCamera>
{
public:
    using LFDynamicClass::LFDynamicClass;

    // The base's 9 entries plus a getter and setter for "pan" make 11.
    static void populateDynamicPropertyList(LFDynamicPropertyList &list)
    {
        TestCamera::populateDynamicPropertyList(list);
        list.addDoubleTypeGetterSetterNamed(QStringLiteral("pan"), QStringLiteral("P"));
    }
};

// Without populateDynamicPropertyList of its own, the registry for this class is empty.
class TestLens : public LFDynamicClass<TestLens>
{
public:
    using LFDynamicClass::LFDynamicClass;
};

TEST(DynamicValue, AccessorsReadAndWriteTheirKeyInTheDictionary)
{
    TestCamera camera;
    camera.dictionary()->setValue(QStringLiteral("info"), LFDictionaryValue(LFDictionary::create()));

    camera.set<quint64>(QStringLiteral("dataLength"), 42);
    camera.set<double>(QStringLiteral("rate"), 2.5);
    camera.set<bool>(QStringLiteral("enabled"), true);
    camera.set<QVariant>(QStringLiteral("name"), QStringLiteral("gate"));

    const LFDictionary &d = *camera.dictionary();
    // Numbers are stored as number objects of the accessor's kind.
    EXPECT_EQ(d.value(QStringLiteral("L")).typeId(), QMetaType::ULongLong);
    EXPECT_EQ(d.value(QStringLiteral("L")).toULongLong(), 42u);
    EXPECT_EQ(d.value(QStringLiteral("R")).typeId(), QMetaType::Double);
    EXPECT_EQ(d.value(QStringLiteral("E")).typeId(), QMetaType::Bool);
    EXPECT_EQ(d.valueForKeyPath(QStringLiteral("info.name")).toString(), QStringLiteral("gate"));

    EXPECT_EQ(camera.get<quint64>(QStringLiteral("dataLength")), 42u);
    EXPECT_DOUBLE_EQ(camera.get<double>(QStringLiteral("rate")), 2.5);
    EXPECT_TRUE(camera.get<bool>(QStringLiteral("enabled")));
    EXPECT_EQ(camera.get<QVariant>(QStringLiteral("name")).toString(), QStringLiteral("gate"));

    // Getters convert whatever the dictionary holds.
    camera.dictionary()->setValue(QStringLiteral("L"), 7.9);
    EXPECT_EQ(camera.get<quint64>(QStringLiteral("dataLength")), 7u);
    camera.dictionary()->setValue(QStringLiteral("L"), -3.0);
    EXPECT_EQ(camera.get<quint64>(QStringLiteral("dataLength")), 0u);
    // An int written directly is read through the getter-only accessor as 3.
    camera.dictionary()->setValue(QStringLiteral("F"), 3);
    EXPECT_EQ(camera.get<quint64>(QStringLiteral("frozen")), 3u);
    // A missing key reads as zero or nothing.
    TestCamera empty;
    EXPECT_EQ(empty.get<quint64>(QStringLiteral("dataLength")), 0u);
    EXPECT_FALSE(empty.get<QVariant>(QStringLiteral("name")).isValid());
}

TEST(DynamicValue, RegistryHoldsOnlyWhatWasRegistered)
{
    const LFDynamicPropertyList &list = TestCamera::dynamicPropertyDictionary();
    // Four getter-setter pairs and one getter; the two empty names add nothing.
    EXPECT_EQ(list.size(), 9);
    // The setter is looked up by "set" followed by the capitalised external name.
    const LFDynamicPropertyDescription *setter = list.find(QStringLiteral("setDataLength"));
    ASSERT_NE(setter, nullptr);
    EXPECT_EQ(setter->type, LFDynamicPropertyDescription::Setter);
    EXPECT_EQ(setter->externalKey, QStringLiteral("dataLength"));
    EXPECT_EQ(setter->internalKey, QStringLiteral("L"));
    // "setFrozen" is absent because frozen is getter only, and neither empty-name entry appears as
    // "set".
    EXPECT_EQ(list.find(QStringLiteral("setFrozen")), nullptr);
    EXPECT_EQ(list.find(QString()), nullptr);
    EXPECT_EQ(list.find(QStringLiteral("set")), nullptr);

    // Each class has its own list; a subclass's includes its base's.
    EXPECT_EQ(TestLens::dynamicPropertyDictionary().size(), 0);
    EXPECT_EQ(TestPtzCamera::dynamicPropertyDictionary().size(), 11);
    TestPtzCamera ptz;
    ptz.set<quint64>(QStringLiteral("dataLength"), 1);
    ptz.set<double>(QStringLiteral("pan"), -0.5);
    EXPECT_DOUBLE_EQ(ptz.get<double>(QStringLiteral("pan")), -0.5);
    // TestCamera's registry does not include its subclass's "pan", so asking for it throws.
    EXPECT_THROW(TestCamera().get<double>(QStringLiteral("pan")), std::invalid_argument);
}

// Unknown names, setters of getter-only accessors and accessors used with the wrong type all
// throw, and a set that throws writes nothing.
TEST(DynamicValue, MisusedAccessorsThrow)
{
    TestCamera camera;
    EXPECT_THROW(camera.get<quint64>(QStringLiteral("missing")), std::invalid_argument);
    EXPECT_THROW(camera.set<quint64>(QStringLiteral("frozen"), 1), std::invalid_argument);
    EXPECT_THROW(camera.get<double>(QStringLiteral("dataLength")), std::invalid_argument);
    EXPECT_THROW(camera.set<bool>(QStringLiteral("rate"), true), std::invalid_argument);
    EXPECT_FALSE(camera.dictionary()->contains(QStringLiteral("R")));
}

// Equality and hashing compare dictionaries whatever the classes. copy gets its own dictionary,
// while constructing from an existing dictionary shares it. description prints the class, the
// address and the dictionary contents.
TEST(DynamicValue, EqualityHashAndCopyFollowTheDictionary)
{
    TestCamera camera(LFDictionary::create({{QStringLiteral("L"), 5}}));
    TestLens lens(LFDictionary::create({{QStringLiteral("L"), 5}}));
    // Equal dictionaries make equal values, whatever their classes.
    EXPECT_TRUE(camera.isEqual(lens));
    EXPECT_EQ(camera.hash(), lens.hash());
    lens.dictionary()->setValue(QStringLiteral("L"), 6);
    EXPECT_FALSE(camera == lens);

    const std::shared_ptr<TestCamera> copy = camera.copy();
    EXPECT_TRUE(copy->isEqual(camera));
    copy->set<quint64>(QStringLiteral("dataLength"), 9);
    EXPECT_EQ(camera.get<quint64>(QStringLiteral("dataLength")), 5u);

    // Values made on one dictionary share it.
    TestLens sharing(camera.dictionary());
    camera.set<quint64>(QStringLiteral("dataLength"), 11);
    EXPECT_EQ(sharing.dictionary()->value(QStringLiteral("L")).toULongLong(), 11u);

    EXPECT_TRUE(camera.description().startsWith(QStringLiteral("<TestCamera: 0x")));
    EXPECT_TRUE(camera.description().endsWith(QStringLiteral("> {L = 11;}")));
}

// A null input gives an empty array. Any element that is not a shared dictionary, including a
// plain QVariantMap, makes the result empty. The mutable and immutable builders agree on every
// case.
TEST(DynamicValue, ArraysFromDictionaryArrays)
{
    const LFDictionaryRef first = LFDictionary::create({{QStringLiteral("L"), 1}});
    const LFDictionaryRef second = LFDictionary::create({{QStringLiteral("L"), 2}});

    const struct {
        const char *name;
        QVariant input;
        std::optional<qsizetype> expected;
    } cases[] = {
        {"nothing gives an empty array", QVariant(), 0},
        {"not an array", QVariant(QStringLiteral("text")), std::nullopt},
        {"a text among the dictionaries", QVariantList{LFDictionaryValue(first), QStringLiteral("x")}, std::nullopt},
        {"a plain map is not a shared dictionary", QVariantList{QVariantMap{{QStringLiteral("L"), 1}}}, std::nullopt},
        {"two dictionaries", QVariantList{LFDictionaryValue(first), LFDictionaryValue(second)}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto values = TestCamera::mutableDynamicValueArrayFromDictionaryArray(c.input);
        ASSERT_EQ(values.has_value(), c.expected.has_value());
        if (values) {
            EXPECT_EQ(values->size(), *c.expected);
        }
        EXPECT_EQ(TestCamera::dynamicValueArrayFromDictionaryArray(c.input).has_value(), c.expected.has_value());
    }

    // The elements' dictionaries are taken as they are, not copied.
    const auto values = TestCamera::mutableDynamicValueArrayFromDictionaryArray(
        QVariantList{LFDictionaryValue(first), LFDictionaryValue(second)});
    // Setting through the built element writes into second itself, because the array holds the
    // original dictionaries.
    values->at(1)->set<quint64>(QStringLiteral("dataLength"), 20);
    EXPECT_EQ(second->value(QStringLiteral("L")).toULongLong(), 20u);
}

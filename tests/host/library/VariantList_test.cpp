// TVariantList: positions, Variant equality of IndexOf, and the index after deletions.
#include "VariantList.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

QString Flatten(const TVariantList& list)
{
    QStringList items;
    for (int i = 0; i < list.Count(); ++i)
        items << list.Get(i).ToString();
    return items.join(u',');
}

void ExpectConsistent(const TVariantList& list)
{
    QString reason;
    EXPECT_TRUE(list.CheckConsistency(&reason)) << reason.toStdString();
}

struct FindCase {
    const char* name;
    Variant stored;
    Variant sought;
    int expected;
};

class VariantListIndexOf : public ::testing::TestWithParam<FindCase> {};

TEST_P(VariantListIndexOf, shouldFollowVariantEquality)
{
    TVariantList list;
    list.Add(Variant(QStringLiteral("other")));
    list.Add(GetParam().stored);
    EXPECT_EQ(list.IndexOf(GetParam().sought), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VariantListIndexOf,
    ::testing::Values(
        FindCase{"IntegerFindsDouble", Variant(1), Variant(1.0), 1},
        FindCase{"DoubleFindsBcd", Variant(1.0), Variant(Bcd(100, 2)), 1},
        FindCase{"BcdFindsInteger", Variant(Bcd(100, 2)), Variant(1), 1},
        FindCase{"TextIsNotNumber", Variant(1), Variant(QStringLiteral("1")), -1},
        FindCase{"TextsAreCaseSensitive", Variant(QStringLiteral("abc")), Variant(QStringLiteral("ABC")), -1},
        FindCase{"NullFindsNull", Variant::Null(), Variant::Null(), 1},
        FindCase{"NullIsNotUnassigned", Variant::Null(), Variant(), -1},
        FindCase{"ArrayByElements", VarArrayOf({1, QStringLiteral("a")}), VarArrayOf({1.0, QStringLiteral("a")}), 1},
        FindCase{"ArrayOtherElements", VarArrayOf({1, QStringLiteral("a")}), VarArrayOf({1, QStringLiteral("b")}),
                 -1},
        FindCase{"Absent", Variant(7), Variant(8), -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VariantList, shouldAppendAndAnswerPositions)
{
    TVariantList list;
    EXPECT_EQ(list.Add(Variant(7)), 0);
    EXPECT_EQ(list.Add(Variant(3)), 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(Flatten(list), QStringLiteral("7,3"));
    EXPECT_EQ(list.IndexOf(Variant(3)), 1);
}

TEST(VariantList, shouldAnswerTheFirstOfEqualValues)
{
    TVariantList list;
    list.Add(Variant(5));
    list.Add(Variant(5.0));
    EXPECT_EQ(list.IndexOf(Variant(5)), 0);
    list.Delete(0);
    EXPECT_EQ(list.IndexOf(Variant(5)), 0);
    ExpectConsistent(list);
}

TEST(VariantList, shouldMoveLaterPositionsDownOnDelete)
{
    TVariantList list;
    for (int value : {10, 11, 12, 13, 11})
        list.Add(Variant(value));
    list.Delete(1);
    EXPECT_EQ(Flatten(list), QStringLiteral("10,12,13,11"));
    EXPECT_EQ(list.IndexOf(Variant(10)), 0);
    EXPECT_EQ(list.IndexOf(Variant(12)), 1);
    EXPECT_EQ(list.IndexOf(Variant(13)), 2);
    EXPECT_EQ(list.IndexOf(Variant(11)), 3);
    ExpectConsistent(list);
}

TEST(VariantList, shouldStayConsistentThroughDeletionsFromBothEnds)
{
    TVariantList list;
    for (int i = 0; i < 50; ++i)
        list.Add(Variant(i % 7));
    for (int step = 0; list.Count() > 0; ++step) {
        list.Delete(step % 2 == 0 ? list.Count() - 1 : (step * 5) % list.Count());
        ExpectConsistent(list);
    }
    EXPECT_EQ(list.IndexOf(Variant(0)), -1);
}

// Deletions and additions mixed, on a list long enough that deleted values pile up and are
// swept out, with repeated values; every answer is checked against a plain vector.
TEST(VariantList, shouldAgreeWithAPlainVectorThroughManyDeletionsAndAdditions)
{
    TVariantList list;
    std::vector<int> model;
    uint32_t random = 12345;
    const auto next = [&random] { return random = random * 1103515245u + 12345u, (random >> 8); };
    const auto firstOf = [&model](int value) {
        const auto at = std::find(model.begin(), model.end(), value);
        return at == model.end() ? -1 : static_cast<int>(at - model.begin());
    };
    for (int i = 0; i < 2000; ++i) {
        model.push_back(static_cast<int>(next() % 1000));
        list.Add(Variant(model.back()));
    }
    for (int step = 0; step < 3000; ++step) {
        if (step % 1000 == 999) {
            // A batch, as a select all adds it (indexed in one pass when it is large).
            std::vector<Variant> batch;
            for (int i = 0; i < 700; ++i) {
                model.push_back(static_cast<int>(next() % 1000));
                batch.emplace_back(model.back());
            }
            list.AddAll(std::move(batch));
        } else if (step % 5 == 4) {
            model.push_back(static_cast<int>(next() % 1000));
            EXPECT_EQ(list.Add(Variant(model.back())), static_cast<int>(model.size()) - 1);
        } else if (!model.empty()) {
            const int position = static_cast<int>(next() % model.size());
            list.Delete(position);
            model.erase(model.begin() + position);
        }
        ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
        const int probe = static_cast<int>(next() % 1000);
        ASSERT_EQ(list.IndexOf(Variant(probe)), firstOf(probe)) << "step " << step;
        if (!model.empty()) {
            const int position = static_cast<int>(next() % model.size());
            ASSERT_EQ(list.Get(position), Variant(model[static_cast<size_t>(position)])) << "step " << step;
        }
        if (step % 500 == 0)
            ExpectConsistent(list);
    }
    for (int position = 0; position < static_cast<int>(model.size()); ++position)
        ASSERT_EQ(list.Get(position), Variant(model[static_cast<size_t>(position)]));
    ExpectConsistent(list);
}

TEST(VariantList, shouldTakeABatchIntoAnEmptyListInOrder)
{
    TVariantList list;
    list.AddAll({Variant(4), Variant(QStringLiteral("x")), Variant(4.0), Variant(std::nan("")), Variant(9)});
    EXPECT_EQ(Flatten(list), QStringLiteral("4,x,4,NAN,9"));
    EXPECT_EQ(list.IndexOf(Variant(4)), 0);
    EXPECT_EQ(list.IndexOf(Variant(9)), 4);
    EXPECT_EQ(list.IndexOf(Variant(std::nan(""))), -1);
    list.Delete(0);
    EXPECT_EQ(list.IndexOf(Variant(4)), 1);
    ExpectConsistent(list);
}

TEST(VariantList, shouldForgetEverythingOnClear)
{
    TVariantList list;
    list.Add(Variant(1));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.IndexOf(Variant(1)), -1);
    EXPECT_EQ(list.Add(Variant(1)), 0);
    ExpectConsistent(list);
}

TEST(VariantList, shouldRefusePositionsOutOfRange)
{
    TVariantList list;
    list.Add(Variant(1));
    EXPECT_THROW(list.Get(1), EListError);
    EXPECT_THROW(list.Get(-1), EListError);
    EXPECT_THROW(list.Delete(1), EListError);
    EXPECT_EQ(list.Count(), 1);
}

TEST(VariantList, shouldKeepAValueEqualToNothing)
{
    TVariantList list;
    list.Add(Variant(std::nan("")));
    list.Add(Variant(2));
    EXPECT_EQ(list.IndexOf(Variant(std::nan(""))), -1);
    list.Delete(0);
    EXPECT_EQ(list.IndexOf(Variant(2)), 0);
    ExpectConsistent(list);
}

}  // namespace

// GetLibProcAddress: the real sibling library by its Windows name, and nothing for what is
// not there.
#include "LibProcAddress.h"
#include "SiblingLibrary.h"

#include <gtest/gtest.h>

namespace {

int32_t FakeFill(const char*, QStringList*, QStringList*)
{
    return 99;
}

TEST(LibProcAddress, shouldFindTheSiblingLibraryByItsWindowsName)
{
    EXPECT_NE(GetLibProcAddress(QStringLiteral("zoZuroze.dll"), QStringLiteral("FillDictionaryToItems")), nullptr);
    EXPECT_NE(GetLibProcAddress(QStringLiteral("zoZuroze.DLL"), QStringLiteral("GetDatabaseDate")), nullptr);
    EXPECT_NE(GetLibProcAddress(QStringLiteral("zoZuroze"), QStringLiteral("GetDatabaseDate")), nullptr);
}

struct MissingCase {
    const char* name;
    QString lib;
    QString proc;
};

class LibProcAddressMissing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(LibProcAddressMissing, shouldAnswerNothing)
{
    EXPECT_EQ(GetLibProcAddress(GetParam().lib, GetParam().proc), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LibProcAddressMissing,
    ::testing::Values(MissingCase{"Library", QStringLiteral("noSuchSibling.dll"), QStringLiteral("FillDictionaryToItems")},
                      MissingCase{"Function", QStringLiteral("zoZuroze.dll"), QStringLiteral("NoSuchFunction")},
                      MissingCase{"EmptyLibraryName", QString(), QStringLiteral("GetDatabaseDate")},
                      MissingCase{"EmptyFunctionName", QStringLiteral("zoZuroze.dll"), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LibProcAddress, shouldUseAReplacedResolverUntilRestored)
{
    QString askedLib;
    QString askedProc;
    SetLibProcResolver([&](const QString& lib, const QString& proc) {
        askedLib = lib;
        askedProc = proc;
        return proc == QStringLiteral("FillDictionaryToItems") ? reinterpret_cast<QFunctionPointer>(&FakeFill)
                                                               : nullptr;
    });
    const auto fill = reinterpret_cast<TFillDictionaryToItems>(
        GetLibProcAddress(QStringLiteral("zoZuroze.dll"), QStringLiteral("FillDictionaryToItems")));
    EXPECT_EQ(GetLibProcAddress(QStringLiteral("zoZuroze.dll"), QStringLiteral("GetDatabaseDate")), nullptr);
    SetLibProcResolver(nullptr);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill("x", nullptr, nullptr), 99);
    EXPECT_EQ(askedLib, QStringLiteral("zoZuroze.dll"));
    EXPECT_EQ(askedProc, QStringLiteral("GetDatabaseDate"));
    EXPECT_NE(GetLibProcAddress(QStringLiteral("zoZuroze.dll"), QStringLiteral("GetDatabaseDate")), nullptr);
}

}  // namespace

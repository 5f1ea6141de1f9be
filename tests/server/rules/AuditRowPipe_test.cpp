// Rows handed to functions on threads of their own while the reader goes on: every function
// gets every row whole and in order, a failure reaches the reader, and a reader that stops
// early leaves no thread behind.
#include "AuditRowPipe.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using vqserver::AuditRowBytes;
using vqserver::AuditRowPipe;

// A row whose texts all differ from row to row and in length (some empty, some Chinese), so
// that a text cut at the wrong place or taken from another row shows.
struct MadeRow {
    explicit MadeRow(int n)
        : when(std::to_string(n)), method(n % 3 == 0 ? std::string() : "M" + std::to_string(n)),
          message(std::string(static_cast<size_t>(n % 7), 'x') + "校验通过"), before("l_drzwwc=" + std::to_string(n % 2)),
          after(n % 5 == 0 ? std::string() : before + " #" + std::to_string(n)), chain(std::string(64, static_cast<char>('a' + n % 6)))
    {
        row.id = 1000 + 7 * n;
        row.when = when;
        row.userId = n % 4;
        row.accountSetId = n % 2 == 0 ? std::optional<int64_t>(12) : std::nullopt;
        row.day = n;
        row.method = method;
        row.code = -n;
        row.message = message;
        row.before = before;
        row.after = after;
        row.chain = chain;
    }

    std::string when, method, message, before, after, chain;
    AuditRowBytes row;
};

std::string Flat(const AuditRowBytes& row)
{
    return std::to_string(row.id) + "|" + std::string(row.when) + "|" + std::to_string(row.userId) + "|"
        + (row.accountSetId ? std::to_string(*row.accountSetId) : "-") + "|" + (row.day ? std::to_string(*row.day) : "-") + "|"
        + std::string(row.method) + "|" + std::to_string(row.code) + "|" + std::string(row.message) + "|" + std::string(row.before)
        + "|" + std::string(row.after) + "|" + std::string(row.chain);
}

class AuditRowPipeRows : public ::testing::TestWithParam<int> {};

TEST_P(AuditRowPipeRows, shouldHandEveryRowWholeAndInOrderToEveryFunction)
{
    const int count = GetParam();
    std::vector<std::string> expected;
    std::vector<std::string> first;
    std::vector<std::string> second;
    AuditRowPipe pipe({[&](const AuditRowBytes& row) { first.push_back(Flat(row)); },
                       [&](const AuditRowBytes& row) { second.push_back(Flat(row)); }});
    for (int n = 0; n < count; ++n) {
        const MadeRow made(n);
        expected.push_back(Flat(made.row));
        pipe.Add(made.row);
    }
    pipe.Finish();

    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
}

// None, one, a batch exactly, one more, and enough batches to go round the pipe's batches
// several times.
INSTANTIATE_TEST_SUITE_P(Counts, AuditRowPipeRows, ::testing::Values(0, 1, 1024, 1025, 20000));

TEST(AuditRowPipe, shouldRethrowAFunctionsFailureToTheReaderOnceItFinishes)
{
    int taken = 0;
    AuditRowPipe pipe({[&](const AuditRowBytes&) { ++taken; },
                       [](const AuditRowBytes& row) {
                           if (row.id == 1000 + 7 * 1500)
                               throw std::runtime_error("row 1500 cannot be listed");
                       }});
    for (int n = 0; n < 5000; ++n)
        pipe.Add(MadeRow(n).row);

    EXPECT_THROW(
        {
            try {
                pipe.Finish();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "row 1500 cannot be listed");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(taken, 5000);
}

TEST(AuditRowPipe, shouldStopItsThreadsWhenTheReaderGivesUpWithoutFinishing)
{
    std::vector<int64_t> taken;
    {
        AuditRowPipe pipe({[&](const AuditRowBytes& row) { taken.push_back(row.id); }});
        for (int n = 0; n < 3000; ++n)
            pipe.Add(MadeRow(n).row);
    }
    // Whatever was taken before the pipe was given up came in order, and nothing after it.
    for (size_t i = 0; i < taken.size(); ++i)
        ASSERT_EQ(taken[i], 1000 + 7 * static_cast<int64_t>(i));
    EXPECT_LE(taken.size(), 3000u);
}

} // namespace

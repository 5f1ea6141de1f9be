// Feeds each file of one fuzz target's corpus to the target's entry point, one test per
// file. A broken property aborts the entry point, which fails that file's test.
#include "ReplayCorpus.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    const QDir folder(QString::fromUtf8(ReplayCorpusFolder));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        files.push_back(name.toStdString());
    return files;
}

// A test name from a file name: letters and digits kept, everything else "_".
std::string TestNameOf(const std::string& fileName)
{
    std::string name;
    for (char c : fileName)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

class ReplayCorpus : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "fuzz_replay";
        static char* args[] = {name, nullptr};
        static char** argv = args;
        static const int initialised = LLVMFuzzerInitialize(&argc, &argv);
        ASSERT_EQ(initialised, 0);
    }
};

TEST_P(ReplayCorpus, shouldHoldEveryPropertyForTheInput)
{
    QFile file(QDir(QString::fromUtf8(ReplayCorpusFolder)).filePath(QString::fromStdString(GetParam())));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray bytes = file.readAll();

    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                     static_cast<size_t>(bytes.size())),
              0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, ReplayCorpus, ::testing::ValuesIn(CorpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return TestNameOf(info.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ReplayCorpus);

TEST(ReplayCorpusFolder, shouldHoldSeeds)
{
    EXPECT_FALSE(CorpusFiles().empty()) << "no corpus for " << ReplayTargetName << " in " << ReplayCorpusFolder;
}

} // namespace

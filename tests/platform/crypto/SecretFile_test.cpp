// Files that hold a secret: who may own them, which modes are taken for the user's own file and
// for a service's file that root gave to the service's group, and what is read.
#include "FileModeTestSupport.h"
#include "SecretFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Who owns the file of a case; only root can give a file to root or to another user.
enum class Owner { Self, Root, OtherUser };

// Checks which secret files ReadSecretFile accepts, by owner, mode and kind of sharing, and that
// SecretFileRefusal explains each refusal. Each case writes a file, gives it away if the case asks
// for that, reads it and compares fault, content and message. Files of other owners can be made
// only by root, so part of the table is skipped depending on who runs the tests. A separate test
// covers missing files, folders and the size limit.
constexpr uid_t NobodyUid = 65534;

struct SecretFileCase {
    const char* name;
    Owner owner;
    mode_t mode;
    SecretSharing sharing;
    SecretFileFault expected;
};

class SecretFileRule : public ::testing::TestWithParam<SecretFileCase> {
protected:
    QTemporaryDir FDir;
};

TEST_P(SecretFileRule, shouldTakeOnlyFilesNobodyElseMayUse)
{
    const SecretFileCase& c = GetParam();
    const bool root = ::geteuid() == 0;
    if (c.owner != Owner::Self && !root)
        GTEST_SKIP() << "only root can give a file away";
    // For root, Self and Root are the same owner, yet the table expects a refusal for a user's own
    // 0640 file and acceptance for root's. Without this skip the first would fail when run as
    // root.
    if (c.owner == Owner::Self && root && c.sharing == SecretSharing::ServiceGroup)
        GTEST_SKIP() << "root's own file is the case of a file of root's here";
    const QString path = WriteFileWithMode(FDir.filePath(QStringLiteral("secret")), "the secret\n", c.mode);
    // Owner::Root needs no chown: such cases get this far only when root runs the test, and the
    // new file is then root's already.
    if (c.owner == Owner::OtherUser)
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), NobodyUid, NobodyUid), 0);

    const SecretFile read = ReadSecretFile(path, c.sharing, 4096);

    EXPECT_EQ(read.fault, c.expected);
    // A refused file gives no content at all. An accepted one comes back unchanged, with its line
    // break; stripping that is left to the caller.
    EXPECT_EQ(read.content, read.Ok() ? QByteArray("the secret\n") : QByteArray());
    const QString refusal = SecretFileRefusal(read, path, QStringLiteral("the key"), c.sharing);
    // The refusal text is empty exactly when the read succeeded, so callers may use it as the test
    // for failure.
    EXPECT_EQ(refusal.isEmpty(), read.Ok()) << refusal.toStdString();
    if (!read.Ok())
        EXPECT_TRUE(refusal.contains(path)) << refusal.toStdString();
}

constexpr SecretSharing Own = SecretSharing::OwnerOnly;
constexpr SecretSharing Service = SecretSharing::ServiceGroup;

// Group reading is taken only in one combination, a file of root's read with Service: 0640 passes
// there, but fails for a user's own file and for root's file read with Own. Group writing (0660)
// or any bit for others (0644, 0602) fails even for root's file. A file of another user fails with
// mode 0600 as well, with OtherOwner as the fault.
INSTANTIATE_TEST_SUITE_P(
    Files, SecretFileRule,
    ::testing::Values(
        SecretFileCase{"ownOwnerOnly", Owner::Self, 0600, Own, SecretFileFault::None},
        SecretFileCase{"ownReadOnly", Owner::Self, 0400, Own, SecretFileFault::None},
        SecretFileCase{"ownGroupReadable", Owner::Self, 0640, Own, SecretFileFault::OpenToOthers},
        SecretFileCase{"ownGroupReadableForAService", Owner::Self, 0640, Service, SecretFileFault::OpenToOthers},
        SecretFileCase{"ownReadableByAll", Owner::Self, 0644, Own, SecretFileFault::OpenToOthers},
        SecretFileCase{"rootsGivenToTheServiceGroup", Owner::Root, 0640, Service, SecretFileFault::None},
        SecretFileCase{"rootsOwnerOnlyForAService", Owner::Root, 0600, Service, SecretFileFault::None},
        SecretFileCase{"rootsGroupReadableForAUser", Owner::Root, 0640, Own, SecretFileFault::OpenToOthers},
        SecretFileCase{"rootsGroupWritable", Owner::Root, 0660, Service, SecretFileFault::OpenToOthers},
        SecretFileCase{"rootsReadableByAll", Owner::Root, 0644, Service, SecretFileFault::OpenToOthers},
        SecretFileCase{"rootsWritableByAll", Owner::Root, 0602, Service, SecretFileFault::OpenToOthers},
        SecretFileCase{"anotherUsers", Owner::OtherUser, 0600, Service, SecretFileFault::OtherOwner}),
    [](const ::testing::TestParamInfo<SecretFileCase>& info) { return std::string(info.param.name); });

TEST(SecretFile, shouldNameAMissingFileAFolderAndAFileTooLarge)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    EXPECT_EQ(ReadSecretFile(missing, SecretSharing::ServiceGroup, 4096).fault, SecretFileFault::Missing);

    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Mode 0700 is closed to group and others, so the fault reported is the file type and not the
    // mode.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    const SecretFile notAFile = ReadSecretFile(folder, SecretSharing::ServiceGroup, 4096);
    EXPECT_EQ(notAFile.fault, SecretFileFault::NotRegularFile);
    EXPECT_TRUE(SecretFileRefusal(notAFile, folder, QStringLiteral("the key"), SecretSharing::ServiceGroup)
                    .contains(QStringLiteral("the key %1 is not a regular file").arg(folder)));

    const QString large = WriteFileWithMode(dir.filePath(QStringLiteral("large")), QByteArray(5000, 'k'), 0600);
    // 5000 bytes exceed the limit of 4096, and the result is a fault with empty content, not the
    // first 4096 bytes.
    const SecretFile tooLarge = ReadSecretFile(large, SecretSharing::OwnerOnly, 4096);
    EXPECT_EQ(tooLarge.fault, SecretFileFault::TooLarge);
    EXPECT_TRUE(tooLarge.content.isEmpty());
    // The limit is inclusive: a file of 5000 bytes is read whole with a limit of 5000.
    EXPECT_EQ(ReadSecretFile(large, SecretSharing::OwnerOnly, 5000).content.size(), 5000);
}

} // namespace

// Vorlix - the engine binding loads the engine from the program's folder.
#include "FilesTestSupport.h"

#include "CompanionLibraries.h"
#include "EngineBinding.h"

namespace vorlix::runner {
namespace {

// Loading reports failure as a sentence and success as an empty string; here an absent file and a
// library without the exports each give their own sentence.
TEST(EngineBinding, MissingEngineIsNamed) {
    files::test::TempDrive d;
    const QString empty = QString::fromStdString(d.host().string());
    EXPECT_EQ(LoadEngineFrom(empty),
              "The engine library libvorlixcore.so cannot be loaded from " + empty + ".");
    // A library of that name without the exports.
    std::filesystem::copy_file((files::ProgramFolder() + "/librandutil.so").toStdString(),
                               d.host("libvorlixcore.so"));
    EXPECT_EQ(LoadEngineFrom(empty),
              "The engine library libvorlixcore.so has no function allocate_buffers.");
    // Neither failed load may leave an engine that could allocate.
    EXPECT_FALSE(AllocateBuffers());
}

TEST(EngineBinding, LoadsAllocatesAndReleases) {
    ASSERT_EQ(LoadEngine(), QString());
    EXPECT_TRUE(AllocateBuffers());
    // CR, LF and trailing zeros still pass as text, while a single byte 1 between letters does
    // not.
    const uint8_t text[] = {'a', 'b', 'c', 13, 10, 0, 0};
    const uint8_t binary[] = {'a', 1, 'c'};
    EXPECT_TRUE(KeyIsText(text, sizeof text));
    EXPECT_FALSE(KeyIsText(binary, sizeof binary));
    DeallocateBuffers();
    // A second release, with nothing left to free, must be harmless.
    DeallocateBuffers();
}

} // namespace
} // namespace vorlix::runner

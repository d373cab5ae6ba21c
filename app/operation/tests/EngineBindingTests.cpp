// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the engine binding loads the engine from the program's folder.
#include "FilesTestSupport.h"

#include "CompanionLibraries.h"
#include "EngineBinding.h"
#include "EngineWorker.h"
#include "KeyState.h"

#include <algorithm>
#include <cstring>
#include <link.h>
#include <malloc.h>
#include <sched.h>
#include <string>
#include <utility>
#include <vector>

// Under a sanitizer the heap is the sanitizer's own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORLIX_TEST_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORLIX_TEST_SANITIZER_HEAP 1
#endif
#ifdef VORLIX_TEST_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#endif

namespace vorlix::operation {
namespace {

// Whether [begin, end) holds wanted. A plain loop, not checked by the
// address sanitizer: a scan of a whole segment crosses its red zones.
__attribute__((no_sanitize("address"))) bool SegmentHolds(const char *begin, const char *end,
                                                          const std::string &wanted) {
    const size_t n = wanted.size();
    for (const char *p = begin; p + n <= end; ++p) {
        size_t i = 0;
        while (i < n && p[i] == wanted[i]) {
            ++i;
        }
        if (i == n) {
            return true;
        }
    }
    return false;
}

// True when the loaded engine's own memory (its writable segments: the
// engine state with its key) holds these bytes.
bool EngineMemoryHolds(const std::string &bytes) {
    std::pair<const std::string *, bool> search{&bytes, false};
    ::dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto &[wanted, found] = *static_cast<std::pair<const std::string *, bool> *>(data);
            if (std::strstr(info->dlpi_name, "libvorlixcore") == nullptr) {
                return 0;
            }
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &segment = info->dlpi_phdr[i];
                if (segment.p_type == PT_LOAD && (segment.p_flags & PF_W) != 0) {
                    const char *begin = reinterpret_cast<const char *>(info->dlpi_addr + segment.p_vaddr);
                    found = found || SegmentHolds(begin, begin + segment.p_memsz, *wanted);
                }
            }
            return 0;
        },
        &search);
    return search.second;
}

// Heap bytes handed out and not yet given back, as the allocator counts them.
size_t HeapInUse() {
#ifdef VORLIX_TEST_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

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
    EXPECT_FALSE(AllocateBuffers());
}

TEST(EngineBinding, LoadsAllocatesAndReleases) {
    ASSERT_EQ(LoadEngine(), QString());
    EXPECT_TRUE(AllocateBuffers());
    const uint8_t text[] = {'a', 'b', 'c', 13, 10, 0, 0};
    const uint8_t binary[] = {'a', 1, 'c'};
    EXPECT_TRUE(KeyIsText(text, sizeof text));
    EXPECT_FALSE(KeyIsText(binary, sizeof binary));
    DeallocateBuffers();
    DeallocateBuffers();
}

// Pinned to one processor (taskset -c 0), a run gets no second lane: two
// lanes would share the one processor. Tests still ask for two.
TEST(EngineBinding, NoSecondLaneOnOneProcessor) {
    ASSERT_EQ(LoadEngine(), QString());
    ASSERT_TRUE(AllocateBuffers());
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    int first = 0;
    while (!CPU_ISSET(first, &all)) {
        ++first;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const bool pinned = EngineLanes().available();
    const bool forced = EngineLanes(true).available();
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_FALSE(pinned);
    EXPECT_TRUE(forced);
    DeallocateBuffers();
}

// Quit: the held key's bytes are zeros, the key is gone from the engine's
// state, and the engine's buffers went back to the heap.
TEST(EngineBinding, QuitWipesTheKeyAndReleasesTheEngine) {
    ASSERT_EQ(LoadEngine(), QString());
    ASSERT_TRUE(AllocateBuffers());
    files::test::TempDrive d;
    d.file("plain.txt", std::string(5000, 'p'));
    const std::string key = "QUITWIPESTHEKEYANDRELEASESTHEENGINE0123456789ABCDEFGHIJKLMNOPQRS";
    ASSERT_EQ(key.size(), 64u);
    keys::KeyCandidate typed;
    typed.Source = keys::KeySource::Keyboard;
    typed.KeyBytes.assign(reinterpret_cast<const uint8_t *>(key.data()), key.size());
    keys::CommitKey(typed);
    ASSERT_EQ(process_file_with_engine(d.drive("plain.txt"), d.drive("plain.enc"), true, false), 0);
    ASSERT_TRUE(EngineMemoryHolds(key)) << "the search must see the engine's key";
    const keys::KeyState &k = keys::TheKey();
    const auto held = [&k] {
        return std::vector<std::string>{
            std::string(reinterpret_cast<const char *>(k.Key.data()), k.Key.size()),
            std::string(reinterpret_cast<const char *>(k.KeyBytes.data()), k.KeyBytes.size()),
            std::string(reinterpret_cast<const char *>(k.Digest.data()), k.Digest.size()),
            std::string(reinterpret_cast<const char *>(k.LastRawText.data()),
                        k.LastRawText.size())};
    };
    ASSERT_EQ(held()[0], key);
    const size_t heapBefore = HeapInUse();

    ForgetKeyAndReleaseEngine();

    EXPECT_EQ(k.Source, keys::KeySource::None);
    for (const std::string &field : held()) {
        EXPECT_EQ(field, std::string(field.size(), '\0'));
        EXPECT_FALSE(field.empty()) << "zeros of the former length";
    }
    EXPECT_FALSE(EngineMemoryHolds(key));
    // The three block buffers of 20480 bytes, at least.
    EXPECT_GE(heapBefore - std::min(heapBefore, HeapInUse()), 3u * 20480u);
    EXPECT_TRUE(AllocateBuffers()); // the other tests of this binary run with the engine
}

} // namespace
} // namespace vorlix::operation

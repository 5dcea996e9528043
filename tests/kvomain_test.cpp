#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>
#endif

#include <kvoi/internal/entry_probe.hpp>
#include <kvoi/kvostr.hpp>

// The entry routine is observed in fresh copies of the library: each copy is a
// file of its own, so loading it gives a new instance with its own process
// attach (or load hook), its own state and its own reading of "KVR_RT_HEAPMIN".
// The copy's state is read through its test interface.

// Each copy registers the same globals as the library that the executable
// links; AddressSanitizer's one-definition check would take that for a
// violation, so it is off in this executable.
#if defined(__SANITIZE_ADDRESS__)
#define KVOI_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVOI_TEST_ASAN 1
#endif
#endif
#if defined(KVOI_TEST_ASAN)
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "detect_odr_violation=0";
}
#endif

namespace {

namespace fs = std::filesystem;

const char* const kVariable = "KVR_RT_HEAPMIN";

// Sets the variable for the next load; null unsets it.
void setHeapMin(const char* value) {
#if defined(_WIN32)
  // The library reads it with getenv, from the C run time that it shares with
  // this executable; an empty value removes the variable.
  const std::string assignment = std::string(kVariable) + "=" + (value != nullptr ? value : "");
  ASSERT_EQ(_putenv(assignment.c_str()), 0);
#else
  ASSERT_EQ(value != nullptr ? setenv(kVariable, value, 1) : unsetenv(kVariable), 0);
#endif
}

// Unsets the variable again at the end of a test.
class HeapMinSetting {
public:
  explicit HeapMinSetting(const char* value) { setHeapMin(value); }
  ~HeapMinSetting() { setHeapMin(nullptr); }
  HeapMinSetting(const HeapMinSetting&) = delete;
  HeapMinSetting& operator=(const HeapMinSetting&) = delete;
};

// A static build has no library file of its own: there is nothing to load a
// copy of, and the entry routine runs once, for the program. The suite then
// keeps the tests of the interval rules and of the program's own thread; the
// thread-end counting is seen through the program in threads_test.
#if !defined(KVOI_STATIC_DEFINE)

#if defined(_WIN32)
using Module = HMODULE;

fs::path libraryFile() {
  HMODULE module = nullptr;
  const auto inLibrary = reinterpret_cast<LPCWSTR>(&kvoMainCounts);
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          inLibrary, &module)) {
    return {};
  }
  wchar_t name[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, name, MAX_PATH);
  return length == 0 || length == MAX_PATH ? fs::path() : fs::path(name);
}

unsigned long processId() { return GetCurrentProcessId(); }
Module openLibrary(const fs::path& file) { return LoadLibraryW(file.c_str()); }
bool closeLibrary(Module module) { return FreeLibrary(module) != 0; }
template <typename Function>
Function symbol(Module module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}
const char* const kSuffix = ".dll";
#else
using Module = void*;

fs::path libraryFile() {
  Dl_info info{};
  void* const inLibrary = dlsym(RTLD_DEFAULT, "kvoMainCounts");
  if (inLibrary == nullptr || dladdr(inLibrary, &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  return fs::canonical(info.dli_fname);
}

unsigned long processId() { return static_cast<unsigned long>(getpid()); }
Module openLibrary(const fs::path& file) { return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL); }
bool closeLibrary(Module module) { return dlclose(module) == 0; }
template <typename Function>
Function symbol(Module module, const char* name) {
  return reinterpret_cast<Function>(dlsym(module, name));
}
const char* const kSuffix = ".so";
#endif

// A copy of the library under a name of its own, loaded on request and
// unloaded and removed at the end.
class LibraryCopy {
public:
  explicit LibraryCopy(const std::string& variant)
      : file_(fs::temp_directory_path() /
              ("kvoi-main-" + std::to_string(processId()) + "-" + variant + kSuffix)) {
    const fs::path original = libraryFile();
    std::error_code error;
    copied_ = !original.empty() &&
              fs::copy_file(original, file_, fs::copy_options::overwrite_existing, error);
  }

  ~LibraryCopy() {
    unload();
    std::error_code error;
    fs::remove(file_, error);
  }

  LibraryCopy(const LibraryCopy&) = delete;
  LibraryCopy& operator=(const LibraryCopy&) = delete;

  // Loads the copy on the calling thread; true when its test interface is there.
  bool load() {
    if (!copied_ || module_ != nullptr) {
      return false;
    }
    module_ = openLibrary(file_);
    if (module_ == nullptr) {
      return false;
    }
    counts_ = symbol<void (*)(kvoi_internal::MainCounts*)>(module_, "kvoMainCounts");
    threadFlag_ = symbol<long (*)()>(module_, "kvoMainThreadFlag");
#if !defined(_WIN32)
    threadAttach_ = symbol<void (*)()>(module_, "kvoMainThreadAttach");
    if (threadAttach_ == nullptr) {
      return false;
    }
#endif
    return counts_ != nullptr && threadFlag_ != nullptr;
  }

  bool unload() {
    if (module_ == nullptr) {
      return false;
    }
    const bool closed = closeLibrary(module_);
    module_ = nullptr;
    return closed;
  }

  kvoi_internal::MainCounts counts() const {
    kvoi_internal::MainCounts counts{};
    counts_(&counts);
    return counts;
  }

  // The calling thread's flag in this copy.
  long threadFlag() const { return threadFlag_(); }

  // What a thread that starts now does so that this copy sees it: nothing on
  // Windows, where the loader notifies every loaded library; on POSIX the
  // thread announces itself.
  void threadStarts() const {
#if !defined(_WIN32)
    threadAttach_();
#endif
  }

  const fs::path& file() const { return file_; }
  Module module() const { return module_; }

private:
  fs::path file_;
  bool copied_ = false;
  Module module_ = nullptr;
  void (*counts_)(kvoi_internal::MainCounts*) = nullptr;
  long (*threadFlag_)() = nullptr;
#if !defined(_WIN32)
  void (*threadAttach_)() = nullptr;
#endif
};

// Runs one thread that starts while the copy is loaded and waits for its end;
// returns the flag it saw in the copy.
long runThread(const LibraryCopy& copy) {
  long flag = -1;
  std::thread thread([&] {
    copy.threadStarts();
    flag = copy.threadFlag();
  });
  thread.join();
  return flag;
}

// Blocks a thread until released, so that it can outlive a load or an unload.
class Gate {
public:
  void open() { open_ = true; }
  void wait() const {
    while (!open_) {
      std::this_thread::yield();
    }
  }

private:
  std::atomic<bool> open_{false};
};

#endif

struct IntervalCase {
  const char* value;
  std::uint32_t interval;
};

TEST(HeapTrimInterval, FollowsTheNumberAtTheStartOfTheValue) {
  const IntervalCase cases[] = {
      {nullptr, 100},
      {"5", 5},
      {" 7", 7},
      {"\t 12", 12},
      {"+3", 3},
      {"1", 1},
      {"8 threads", 8},
      {"4294967295", 4294967295u},
      // Taken as unsigned 32-bit: a negative number is a very long interval.
      {"-1", 4294967295u},
      {"-2147483648", 2147483648u},
      // No usable interval: the default, never a division by zero.
      {"0", 100},
      {"-0", 100},
      {"abc", 100},
      {"", 100},
      {"x5", 100},
      {"0x10", 100},
      // Beyond the 32-bit range: the longest interval, the same on every platform.
      {"4294967296", 4294967295u},
      {"-2147483649", 4294967295u},
      {"99999999999999999999999", 4294967295u},
  };
  for (const IntervalCase& c : cases) {
    EXPECT_EQ(kvoi_internal::heapTrimInterval(c.value), c.interval)
        << "value \"" << (c.value != nullptr ? c.value : "(unset)") << "\"";
  }
}

// The main thread of this test existed before the library that it links to was
// loaded, so it has no flag.
TEST(EntryRoutine, ThreadThatExistedBeforeTheLoadHasNoFlag) { EXPECT_EQ(kvoMainThreadFlag(), 0); }

#if !defined(KVOI_STATIC_DEFINE)

struct Variant {
  const char* name;
  const char* value;           // of KVR_RT_HEAPMIN, null: unset
  std::uint32_t interval;      // read at load
  std::uint32_t threads;       // started and ended one after the other
  std::vector<std::uint32_t> trimmedAt; // the thread ends that trim the heap
};

void PrintTo(const Variant& variant, std::ostream* out) { *out << variant.name; }

class EntryRoutineVariant : public ::testing::TestWithParam<Variant> {};

TEST_P(EntryRoutineVariant, TrimsTheHeapAtExactlyTheRightThreadEnds) {
  const Variant& variant = GetParam();
  HeapMinSetting setting(variant.value);
  LibraryCopy copy(variant.name);
  ASSERT_TRUE(copy.load()) << copy.file();

  kvoi_internal::MainCounts counts = copy.counts();
  EXPECT_EQ(counts.heapTrimInterval, variant.interval);
  ASSERT_EQ(counts.threadEnds, 0u);
  std::vector<std::uint32_t> trimmedAt;
  for (std::uint32_t end = 1; end <= variant.threads; ++end) {
    EXPECT_EQ(runThread(copy), 1);
    const std::uint32_t trimsBefore = counts.heapTrims;
    counts = copy.counts();
    ASSERT_EQ(counts.threadEnds, end);
    ASSERT_EQ(counts.startedThreadEnds, end);
    if (counts.heapTrims != trimsBefore) {
      ASSERT_EQ(counts.heapTrims, trimsBefore + 1) << "at thread end " << end;
      trimmedAt.push_back(end);
    }
  }
  EXPECT_EQ(trimmedAt, variant.trimmedAt);
  EXPECT_TRUE(copy.unload());
}

INSTANTIATE_TEST_SUITE_P(
    HeapMin, EntryRoutineVariant,
    ::testing::Values(Variant{"unset", nullptr, 100, 200, {100, 200}},
                      Variant{"five", "5", 5, 12, {5, 10}},
                      Variant{"blank_seven", " 7", 7, 15, {7, 14}},
                      Variant{"zero", "0", 100, 100, {100}},
                      Variant{"text", "abc", 100, 100, {100}}),
    [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// The thread that loads the library existed before the load: no flag, but its
// end is counted.
TEST(EntryRoutine, TheLoadingThreadHasNoFlagAndItsEndIsCounted) {
  HeapMinSetting setting("2");
  LibraryCopy copy("loader");
  bool loaded = false;
  long flag = -1;
  std::thread loader([&] {
    loaded = copy.load();
    if (loaded) {
      flag = copy.threadFlag();
    }
  });
  loader.join();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(flag, 0);
  kvoi_internal::MainCounts counts = copy.counts();
  EXPECT_EQ(counts.threadEnds, 1u);
  EXPECT_EQ(counts.startedThreadEnds, 0u);
  EXPECT_EQ(counts.heapTrims, 0u);

  // The next end, of a thread with a flag, is the second: the heap is trimmed.
  EXPECT_EQ(runThread(copy), 1);
  counts = copy.counts();
  EXPECT_EQ(counts.threadEnds, 2u);
  EXPECT_EQ(counts.startedThreadEnds, 1u);
  EXPECT_EQ(counts.heapTrims, 1u);
}

// Takes every thread-local slot (Windows) or key (POSIX) that the platform has
// left, and gives them back at the end.
class ExhaustedSlots {
public:
  ExhaustedSlots() {
#if defined(_WIN32)
    for (DWORD slot = TlsAlloc(); slot != TLS_OUT_OF_INDEXES; slot = TlsAlloc()) {
      slots_.push_back(slot);
    }
#else
    for (pthread_key_t key; pthread_key_create(&key, nullptr) == 0;) {
      slots_.push_back(key);
    }
#endif
  }
  ~ExhaustedSlots() {
    for (const auto slot : slots_) {
#if defined(_WIN32)
      TlsFree(slot);
#else
      pthread_key_delete(slot);
#endif
    }
  }
  ExhaustedSlots(const ExhaustedSlots&) = delete;
  ExhaustedSlots& operator=(const ExhaustedSlots&) = delete;

private:
#if defined(_WIN32)
  std::vector<DWORD> slots_;
#else
  std::vector<pthread_key_t> slots_;
#endif
};

// The operations of a copy's KvoStr, called on an object in the test's own
// storage: a member function takes the object as its first argument (on
// 32-bit Windows in a register, as thiscall).
#if defined(_WIN32) && defined(__i386__)
#define KVOI_TEST_MEMBER __attribute__((thiscall))
#else
#define KVOI_TEST_MEMBER
#endif
// GCC applies thiscall to a plain function type too, and warns that it is not
// a member's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
using StringConstructor = void(KVOI_TEST_MEMBER*)(void*, const char*);
using StringDestructor = void(KVOI_TEST_MEMBER*)(void*);
using StringCopyOut = bool(KVOI_TEST_MEMBER*)(void*, char*, unsigned, char);
#pragma GCC diagnostic pop

// A library loaded where the platform has no thread-local slot left for it
// cannot keep a thread's codes of the fixed-width writer: copying a string
// into a caller's field then fails with 2071 and writes nothing, instead of
// ending the process or reporting another copy's outcome.
TEST(EntryRoutine, WithoutAThreadLocalSlotCopyingAStringOutFailsCleanly) {
  LibraryCopy copy("noslot");
  {
    const ExhaustedSlots exhausted;
    ASSERT_TRUE(copy.load());
  }
  // The names are those of the Itanium C++ ABI, which both platforms' compilers use.
  const Module module = copy.module();
  const auto construct = symbol<StringConstructor>(module, "_ZN6KvoStrC1EPKc");
  const auto destroy = symbol<StringDestructor>(module, "_ZN6KvoStrD1Ev");
  const auto copyOut = symbol<StringCopyOut>(module, "_ZN6KvoStr7copyOutEPcjc");
  ASSERT_NE(construct, nullptr);
  ASSERT_NE(destroy, nullptr);
  ASSERT_NE(copyOut, nullptr);

  alignas(KvoStr) unsigned char storage[sizeof(KvoStr)];
  construct(storage, "abc");
  char field[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_FALSE(copyOut(storage, field, sizeof field, ' '));
  const auto* string = reinterpret_cast<const KvoStr*>(storage);
  EXPECT_EQ(string->completionCode(), KVCC_FAILED);
  EXPECT_EQ(string->reasonCode(), KVRC_OUT_OF_STORAGE);
  EXPECT_EQ(std::string(field, sizeof field), std::string(8, 'x'));
  destroy(storage);
}

#if defined(_WIN32)

// A thread that was running when the library was loaded gets no thread attach
// and so no flag, but its end is counted like any other.
TEST(EntryRoutine, ThreadRunningBeforeTheLoadIsCountedWithoutAFlag) {
  LibraryCopy copy("before");
  Gate running;
  Gate loaded;
  long flag = -1;
  std::thread before([&] {
    running.open();
    loaded.wait();
    flag = copy.threadFlag();
  });
  // Only a thread that runs has had its thread attach delivered: one that is
  // merely created would still get the new library's.
  running.wait();
  const bool ready = copy.load();
  loaded.open();
  before.join();
  ASSERT_TRUE(ready);
  EXPECT_EQ(flag, 0);
  const kvoi_internal::MainCounts counts = copy.counts();
  EXPECT_EQ(counts.threadEnds, 1u);
  EXPECT_EQ(counts.startedThreadEnds, 0u);
}

// FreeLibrary runs the shut-down: the slot is given back (so the next
// allocation gets it), and a thread that started while the library was loaded
// ends afterwards without the library.
TEST(EntryRoutine, UnloadFreesTheSlotAndLaterThreadEndsDoNoHarm) {
  LibraryCopy copy("unload");
  ASSERT_TRUE(copy.load());
  const DWORD slot = copy.counts().threadFlagIndex;
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  Gate unloaded;
  std::atomic<long> flag{-1};
  std::thread during([&] {
    flag = copy.threadFlag();
    unloaded.wait();
  });
  // Wait for the thread's attach to have been delivered.
  while (flag == -1) {
    std::this_thread::yield();
  }
  EXPECT_TRUE(copy.unload());
  unloaded.open();
  during.join();
  EXPECT_EQ(flag, 1);

  const DWORD next = TlsAlloc();
  EXPECT_EQ(next, slot);
  TlsFree(next);
}

#else

// POSIX tells the library nothing about threads that never announce
// themselves: their ends are not counted.
TEST(EntryRoutine, ThreadThatDoesNotAnnounceItselfIsNotCounted) {
  LibraryCopy copy("unannounced");
  ASSERT_TRUE(copy.load());
  long flag = -1;
  std::thread silent([&] { flag = copy.threadFlag(); });
  silent.join();
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(copy.counts().threadEnds, 0u);
}

// dlclose runs the unload hook: the key is deleted (so the next key created
// gets it), and a thread that announced itself while the library was loaded
// ends afterwards without calling into the unmapped library.
TEST(EntryRoutine, UnloadDeletesTheKeyAndLaterThreadEndsDoNoHarm) {
  LibraryCopy copy("unload");
  ASSERT_TRUE(copy.load());
  const pthread_key_t key = copy.counts().threadFlagIndex;
  Gate unloaded;
  std::atomic<long> flag{-1};
  std::thread during([&] {
    copy.threadStarts();
    flag = copy.threadFlag();
    unloaded.wait();
  });
  while (flag == -1) {
    std::this_thread::yield();
  }
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(copy.unload());
  if (Module still = dlopen(copy.file().c_str(), RTLD_NOW | RTLD_NOLOAD); still != nullptr) {
    dlclose(still);
    unloaded.open();
    during.join();
    GTEST_SKIP() << "the library cannot be unloaded (it is marked to stay loaded)";
  }
  unloaded.open();
  during.join();

  pthread_key_t next;
  ASSERT_EQ(pthread_key_create(&next, nullptr), 0);
  EXPECT_EQ(next, key);
  pthread_key_delete(next);
}

#endif

#else

TEST(EntryRoutine, LoadedCopiesOfTheLibrary) {
  GTEST_SKIP() << "a static build has no library file to load copies of";
}

#endif

} // namespace

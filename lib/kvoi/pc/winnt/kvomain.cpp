// The DLL entry routine of the Windows build: a per-thread flag in a
// thread-local slot, the thread-end counter and heap trimming at every N-th
// thread end; and a second slot that holds each thread's codes of the
// fixed-width writer. The compiler's own thread_local is not used in this
// library: MinGW emulates it with storage allocated on a thread's first use,
// and ends the process when that allocation fails.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <malloc.h>

#include <cstdlib>

#include "../../internal/entry_routine.hpp"

#if defined(KVOI_ENTRY_PROBE)
#include "../../internal/entry_probe.hpp"
#endif

namespace {

// The run-time library as this entry routine needs it. The MinGW run time
// initialises itself before the entry routine sees a process attach and shuts
// itself down after the routine has seen the process detach, and it frees its
// own per-thread data when a thread ends. So starting, stopping and ending a
// thread ask nothing of it here; they stay named steps so that the entry
// routine keeps its order should a run time need them. The one real duty is
// trimming, which _heapmin does: it gives free heap memory back to the system.
void startRunTime() {}
void stopRunTime() {}
// Only the run time's own clean-up of the ending thread: the thread is in the
// middle of ending already, so nothing here may end or exit it.
void endRunTimeThread() {}
void trimHeap() { _heapmin(); }

// The flag that marks a thread started while the library was loaded.
void* const startedFlag = reinterpret_cast<void*>(1);

// Plain process-wide state: the loader delivers the notifications one at a time.
DWORD threadFlagIndex = TLS_OUT_OF_INDEXES;
DWORD threadCodesIndex = TLS_OUT_OF_INDEXES;
kvoi_internal::MainState state;

void processAttach() {
  startRunTime();
  // The library has no static initialisers to run.
  threadFlagIndex = TlsAlloc();
  threadCodesIndex = TlsAlloc();
  state.start(std::getenv("KVR_RT_HEAPMIN"));
}

void threadAttach() { TlsSetValue(threadFlagIndex, startedFlag); }

// Threads that existed before the load have no flag, but their ends count too.
void threadDetach() {
  const bool started = TlsGetValue(threadFlagIndex) == startedFlag;
  if (started) {
    TlsSetValue(threadFlagIndex, nullptr);
    endRunTimeThread();
  }
  if (state.threadEnded(started)) {
    trimHeap();
    state.heapTrimmed();
  }
}

void processDetach() {
  TlsFree(threadFlagIndex);
  threadFlagIndex = TLS_OUT_OF_INDEXES;
  if (threadCodesIndex != TLS_OUT_OF_INDEXES) {
    TlsFree(threadCodesIndex);
    threadCodesIndex = TLS_OUT_OF_INDEXES;
  }
  // The library has no static finalisers to run, whether or not the process
  // is ending.
  stopRunTime();
}

// The four notifications, from the DLL entry routine or, in a static build, from
// the TLS callback.
void notified(DWORD reason) {
  switch (reason) {
  case DLL_PROCESS_ATTACH:
    processAttach();
    break;
  case DLL_THREAD_ATTACH:
    threadAttach();
    break;
  case DLL_THREAD_DETACH:
    threadDetach();
    break;
  case DLL_PROCESS_DETACH:
    processDetach();
    break;
  default:
    break;
  }
}

} // namespace

#if defined(KVOI_STATIC_DEFINE)
// Linked into a program or a DLL as a static library, the library has no entry
// routine of its own. A TLS callback of the image that links it is called with
// the same four notifications (DLL_PROCESS_ATTACH before the image's own entry
// point runs), for an executable as for a DLL. The build makes every program
// that links the library refer to this file, so that the callback is linked.
// The callbacks run in the order of their sections' names: this one after the
// run time's own (.CRT$XLB to .CRT$XLD, and the thread library's .CRT$XLF).
namespace {
void NTAPI tlsCallback(PVOID, DWORD reason, PVOID) { notified(reason); }
} // namespace
extern "C" __attribute__((section(".CRT$XLK"), used)) const PIMAGE_TLS_CALLBACK kvoTlsCallback =
    tlsCallback;
#else
// Reports success for every notification, known or not: start-up has no failure
// to report (a slot that could not be had leaves every thread unflagged).
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  notified(reason);
  return TRUE;
}
#endif

// Referred to by every program that links a static build of the library, so
// that the linker keeps this file, and with it the library's set-up
// (lib/kvoi/CMakeLists.txt).
extern "C" void kvoMainLinked() {}

#if defined(KVOI_ENTRY_PROBE)
// The test-only build's window on the state above.

void kvoMainCounts(kvoi_internal::MainCounts* counts) {
  if (counts != nullptr) {
    *counts = state.counts(threadFlagIndex);
  }
}

long kvoMainThreadFlag() { return TlsGetValue(threadFlagIndex) == startedFlag ? 1 : 0; }
#endif

bool kvoi_internal::setThreadCodes(long completion, long reason) {
  return threadCodesIndex != TLS_OUT_OF_INDEXES &&
         TlsSetValue(threadCodesIndex, kvoi_internal::packCodes(completion, reason)) != 0;
}

// A slot that no thread has stored into reads as null, the pair 0 and 0.
bool kvoi_internal::threadCodes(long& completion, long& reason) {
  if (threadCodesIndex == TLS_OUT_OF_INDEXES) {
    return false;
  }
  kvoi_internal::unpackCodes(TlsGetValue(threadCodesIndex), completion, reason);
  return true;
}

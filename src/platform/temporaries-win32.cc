#include "temporaries.h"

#include "text-win32.h"

namespace {

// A place for each thread that can be writing a page at once (-j takes at
// most 1024), and one more.  The guard is held by the handler from its
// start to the end of the process: no rename happens after it has begun,
// and none is half done as it removes the files.
constexpr int place_count = 1025;
HANDLE places[place_count];
bool ending = false;
SRWLOCK guard = SRWLOCK_INIT;

// Marked to be deleted, each file goes when the process ends and closes
// its handles.  FALSE: the next handler, the system's, ends the process.
BOOL WINAPI remove_and_end(DWORD) {
  AcquireSRWLockExclusive(&guard);
  ending = true;
  for (HANDLE file : places) {
    if (file == nullptr) continue;
    FILE_DISPOSITION_INFO disposition{TRUE};
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
  }
  return FALSE;
}

}  // namespace

void remove_temporaries_on_signals() {
  SetConsoleCtrlHandler(remove_and_end, TRUE);
}

int remember_temporary(void* handle) {
  AcquireSRWLockExclusive(&guard);
  int place = ending ? -2 : -1;
  for (int i = 0; place == -1 && i < place_count; ++i) {
    if (places[i] == nullptr) {
      places[i] = handle;
      place = i;
    }
  }
  ReleaseSRWLockExclusive(&guard);
  return place;
}

bool put_in_place_or_forget(int place, const std::function<bool()>& step) {
  AcquireSRWLockExclusive(&guard);
  const bool done = step();
  if (place >= 0) places[place] = nullptr;
  ReleaseSRWLockExclusive(&guard);
  return done;
}

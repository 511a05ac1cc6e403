// The two folders the program builds file names in: its private temporary folder, where payloads
// are copied out to, and its data folder, where the wallpaper picture goes.
//
// The same on every system; backends/posix/posix_system_dirs.cpp implements it for Linux and other POSIX
// systems. Paths are UTF-8 text.
#pragma once

#include <string>

#include "base/result.h"

namespace gb {

// The run's private temporary folder, ending with a path separator. Made on first use inside the
// system's temporary folder (TMPDIR, else /tmp) with mode 0700 and an unpredictable name, so no
// other user can read the payloads or plant files under the names the program writes. It is
// removed with everything in it by RemoveTempDir(), at normal exit, and on every terminating
// signal from outside once InstallTempDirSignalCleanup() has run.
Result<std::string> TempDir();

// Removes the folder and its contents now (the program's shutdown calls this). Safe to call more
// than once and when no folder was made; a later TempDir() makes a new folder.
void RemoveTempDir();

// The same removal, restricted to async-signal-safe calls, for a signal handler of the program's
// own. Removes plain files and empty subfolders.
void RemoveTempDirSignalSafe();

// Installs handlers that remove the folder and then let the signal take its previous course: the
// earlier handler runs if there was one, else the program ends by the signal as it would have. A
// signal that was being ignored stays ignored and removes nothing. The signals: hang-up, interrupt,
// quit, terminate, the two user signals, the alarms and profiling timers, the processor and file
// size limits, a broken pipe, asynchronous input and output, and on Linux power failure and
// coprocessor stack fault: everything whose default ends the program, except the program's own
// faults (segmentation, bus, arithmetic, illegal instruction, trap, bad system call, abort).
void InstallTempDirSignalCleanup();

// While one lives, those signals end the program at once (after removing the folder), whatever the
// earlier handler would have done: for a modal wait, such as an error box, that no event loop serves,
// so a signal a loop would have turned into an orderly end still ends the program.
// `beforeEnd`, when given, runs in the signal handler just before the program ends (so it may only
// make async-signal-safe calls): for helper processes the modal wait started, which would outlive it.
class EndOnSignal {
 public:
  explicit EndOnSignal(void (*beforeEnd)() = nullptr);
  ~EndOnSignal();
  EndOnSignal(const EndOnSignal&) = delete;
  EndOnSignal& operator=(const EndOnSignal&) = delete;
};

// The program's data folder, without a trailing separator: $XDG_DATA_HOME/glimmerbox, by default
// ~/.local/share/glimmerbox. Not created here; writers create it when they first need it.
std::string WindowsDir();

}  // namespace gb

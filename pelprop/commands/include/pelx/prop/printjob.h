#pragma once
// Printing a file on the device's print queue, and the queue's settings kept
// as the user's defaults, over CUPS. The system's default printer is never
// changed to print.

#include <filesystem>
#include <map>
#include <string>

#include "pelx/wintypes.h"

namespace pelx::prop {

// Whether the print system turns a file of this kind into pages itself
// (PDF, PostScript, text and pictures), by its extension.
bool printSystemReads(const std::filesystem::path& file);

// Hands the file to `queue` ("lp -d QUEUE -- FILE", by argument vector) and
// waits for the hand-off. The program-start result: 33 when the job was
// taken; 2 no such file; 31 nothing here prints that kind of file; 0 the
// print system refused it.
UINT printOnQueue(const std::string& queue, const std::filesystem::path& file);

// The user's queue defaults, as the print system's own "lpoptions" keeps
// them: $HOME/.cups/lpoptions.
std::filesystem::path userQueueDefaultsFile();
// Stores the options as the queue's defaults in that file ("Dest QUEUE
// name=value ..."), keeping the other queues' lines and this queue's other
// options; written through a temporary file.
bool storeQueueDefaults(const std::filesystem::path& file, const std::string& queue,
                        const std::map<std::string, std::string>& options);
// The options stored for a queue.
std::map<std::string, std::string> queueDefaults(const std::filesystem::path& file,
                                                 const std::string& queue);

}  // namespace pelx::prop

#pragma once

#include <string>

namespace platform {

// Whether the desktop has a program that opens addresses of `scheme`
// ("drafts" for "drafts://…"): the default handler of the content type
// "x-scheme-handler/SCHEME" in the XDG application lists, found the way the
// desktop's own opener finds it. False for an empty scheme. The lists are
// read again once they change on disk (the library that reads them watches
// them on a thread of its own), so the answer holds for the programs
// installed now. Main thread only.
bool hasProgramForScheme(const std::string& scheme);

}  // namespace platform

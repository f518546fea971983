// Hands a URL to the desktop's opener (xdg-open) as a process of its own, started without a shell:
// the URL is one argument of an argv array, so nothing in it is ever interpreted.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform::host {

// Starts `program` (looked up in PATH) with `url` as its only argument and returns the child's id, or
// nothing when it could not be started. A URL that is empty or starts with '-' (it would read as an
// option) is refused. The caller reaps the child.
std::optional<pid_t> SpawnOpener(const std::string& url, const std::string& program = "xdg-open");

// SpawnOpener, with the child reaped in the background; returns whether it started.
bool OpenOnDesktop(const std::string& url);

} // namespace platform::host

// Reading a file of the application bundle whole: only a regular file, never blocking on the open, and
// never more than its reader takes. Every reader of bundle files (images, textures, sounds, the interface
// file) goes through here, so all of them refuse the same things, in the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Who reads a bundle file, and the most it takes.
struct BundleFileReader {
    // How the reader's messages begin, before the path: "UIImage:", "Interface file".
    std::string_view name;
    // The largest file the reader takes, in bytes (below SIZE_MAX).
    std::size_t maxBytes;
};

// The bytes of the file at `path`. Every refusal reads "<reader name> <path>: <what is wrong>":
// - FileNotFoundException (Path() is `path`) when nothing is there, or a part of the path is no folder;
// - Exception when something is there but cannot be read: not a regular file (the message says what it is:
//   a directory, a FIFO, a device, a socket), or it cannot be opened or read (the system's reason);
// - OverflowException, with the size and the cap, for a file over reader.maxBytes or one that grows past
//   it while being read.
// The open never waits (a FIFO is refused, not waited on), what is read is the file that was opened, even
// if the path is changed meanwhile, and the descriptor is never inherited by a child process.
std::vector<std::uint8_t> ReadBundleFile(const std::string& path, const BundleFileReader& reader);

} // namespace platform

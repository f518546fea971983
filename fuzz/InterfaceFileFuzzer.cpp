// Fuzzes the interface-file loader with the text of a whole file: every object it describes is built and
// its outlets connected, with an owner to take the owner's outlets. Anything but the system's own errors
// is a finding; so is anything a run leaves behind once the application is shut down.
#include "platform/foundation/NSObject.h"
#include "platform/system/Errors.h"
#include "platform/uikit/InterfaceFile.h"
#include "platform/uikit/UIApplication.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        platform::NSObject owner;
        try {
            platform::InterfaceFile::Parse(std::string(reinterpret_cast<const char*>(data), size),
                                           "fuzz.json", &owner);
        } catch (const platform::Exception&) {
        }
    }
    platform::UIApplication::Shutdown();
    return 0;
}

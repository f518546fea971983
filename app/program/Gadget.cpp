// The toy's executable: the platform's start-up (working directory, sound output, window) around
// kelvane::Main, as the phone starts an application. The window takes the class and the icon that the
// installed desktop entry names (GADGET_APP_ID comes from the build).
#include "app/Main.h"
#include "platform/host/ProcessEntry.h"

int main(int argc, char** argv) {
    return platform::host::RunProgram(argc, argv,
                                      [](const std::vector<std::string>& args) { kelvane::Main(args); },
                                      {.windowClass = GADGET_APP_ID, .iconFile = "icon.png"});
}

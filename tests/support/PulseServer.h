// A private PulseAudio server for one test: its own socket, runtime, state and home folders in a scratch
// folder, a null sink as its default sink, no system or user configuration, and never the user's own
// server. Several test programs can each run their own side by side. The test can stop it (SIGSTOP), let it
// go on, kill it and start it again on the same socket, and gives its clients the environment that points
// them at it:
//
//   testsupport::PulseServer server;
//   const auto scope = server.UseInThisProcess(); // before the test starts any thread
//   server.Pactl({"set-sink-mute", server.SinkName(), "1"});
//   testsupport::RunChildTest("SomeChild.Case", server.ClientEnvironment());
//
// Make it on the thread that outlives it (the test's own): the server is killed when that thread ends.
#pragma once

#include "tests/support/ChildTest.h"
#include "tests/support/TempFolder.h"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct CommandResult {
    int status = -1;    // the exit status, or 128 + the signal that ended it
    std::string output; // standard output and standard error, interleaved
};

class PulseServer {
public:
    // How long a start may take to answer, and any one pactl run: far above what a loaded machine needs.
    static constexpr std::chrono::milliseconds StartBound{std::chrono::seconds(60)};
    static constexpr std::chrono::milliseconds CommandBound{std::chrono::seconds(30)};

    // Starts the server and waits until it answers. std::runtime_error, with the server's log, when it
    // cannot be started, ends, or does not answer within StartBound.
    PulseServer();
    // Lets a stopped server go on, kills it and reaps it.
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // SIGSTOP, returning once the server is stopped: it holds its clients' connections and answers none.
    void Stop();
    // SIGCONT, returning once the server runs again (at once where it was not stopped).
    void Continue();
    // SIGKILL and reap: the server is gone, its socket left behind as a crash leaves it.
    void Kill();
    // Kills the server if it runs, then starts a fresh one on the same socket and waits until it answers.
    void Restart();
    bool IsRunning() const { return pid > 0; }
    pid_t Pid() const { return pid; }

    // The null sink, the server's default.
    const std::string& SinkName() const { return sinkName; }
    // As PULSE_SERVER names it: "unix:<socket path>".
    std::string Address() const;
    // The variables that point a client at this server and at nothing of the user's: for a child process
    // (RunChildTest takes them as they are) or for UseInThisProcess.
    EnvironmentChanges ClientEnvironment() const;

    // Sets ClientEnvironment in this process's own environment until the scope goes, then restores each
    // variable as it was. setenv is not thread-safe: make the scope before the test starts any thread.
    class EnvironmentScope {
    public:
        explicit EnvironmentScope(const EnvironmentChanges& changes);
        ~EnvironmentScope();
        EnvironmentScope(EnvironmentScope&& other) noexcept;
        EnvironmentScope& operator=(EnvironmentScope&&) = delete;
        EnvironmentScope(const EnvironmentScope&) = delete;
        EnvironmentScope& operator=(const EnvironmentScope&) = delete;

    private:
        EnvironmentChanges saved; // each changed variable's value before, nullopt where it was unset
    };
    [[nodiscard]] EnvironmentScope UseInThisProcess() const;

    // Runs pactl with `args` against this server, within CommandBound (killed past it, status
    // 128 + SIGKILL and a line saying so in the output).
    CommandResult Pactl(const std::vector<std::string>& args) const;
    // The default sink as pactl reports it: its loudest channel (PA_VOLUME_NORM is 1.0) and its mute.
    // std::runtime_error, with pactl's output, when pactl cannot tell.
    struct Sink {
        float volume = 0;
        bool muted = false;
    };
    Sink DefaultSink() const;
    // The server's own messages (standard error of every start so far).
    std::string Log() const;

private:
    void Start();
    void WaitUntilAnswering();
    // waitpid with WUNTRACED or WCONTINUED until the server reports the change, within StartBound.
    void WaitForChange(int options, const char* what);

    TempFolder folder;
    std::string socketPath;
    std::string sinkName = "gadget_test_sink";
    pid_t pid = -1;
    bool stopped = false;
};

} // namespace testsupport

// The private server: pulseaudio started directly (no daemon, no configuration files but empty ones of its
// own), a null sink and a native socket of its own; pactl, against that socket only, tells when it answers.
#include "tests/support/PulseServer.h"

#include "tests/support/NeedsDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

std::string Program(const std::string& name) {
    const std::string path = FindOnPath(name);
    if (path.empty()) {
        throw std::runtime_error("PulseServer: " + name + " is not on PATH (Debian package " +
                                 (name == "pactl" ? "pulseaudio-utils" : "pulseaudio") + ")");
    }
    return path;
}

// Starts `args` with `environment`, its standard output and error on `output` and its input on /dev/null,
// holding none of this process's other descriptors, and killed when the calling thread ends.
pid_t Spawn(std::vector<std::string> args, std::vector<std::string> environment, int output) {
    // Everything is made before the fork: after it, only system calls.
    auto argv = ExecPointers(args);
    auto envp = ExecPointers(environment);
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0) {
        throw std::runtime_error(std::string("PulseServer: /dev/null: ") + std::strerror(errno));
    }
    // The parent's pid is taken before the fork so that the child can tell, just after it sets its
    // death signal, whether that parent has already gone.
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // PR_SET_PDEATHSIG sends SIGKILL when the thread that forked ends, not when the process
        // ends. This is why the server must be made on the thread that outlives it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent ended between the fork and prctl, no death signal will ever come, so the
        // child leaves at once with 127.
        if (getppid() != parent) {
            _exit(127);
        }
        // dup2 gives descriptors 0 to 2 without close-on-exec, so they survive execve while the
        // O_CLOEXEC originals do not.
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        // Closes every descriptor from 3 up, so the child holds no socket or pipe of the test's,
        // whatever lacks O_CLOEXEC.
        close_range(3, ~0U, 0);
        // execve does no PATH search; argv[0] is the full path that Program found.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // errno is saved before close can overwrite it, so a failed fork reports its own cause.
    const int error = errno;
    close(input);
    if (child < 0) {
        throw std::runtime_error(std::string("PulseServer: cannot fork: ") + std::strerror(error));
    }
    return child;
}

int StatusOf(int status) {
    // Example: an exit with 1 gives 1, and an end by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reaps `child` within `bound`; false when it has not ended by then.
bool Reap(pid_t child, std::chrono::milliseconds bound, int& status) {
    const auto end = Clock::now() + bound;
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, and that counts as ended.
        if (ended == child || (ended < 0 && errno == ECHILD)) {
            return true;
        }
        if (Clock::now() >= end) {
            return false;
        }
        // waitpid has no timeout of its own, so it is polled every 2 ms until the bound.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

int MillisecondsUntil(Clock::time_point end) {
    // Rounds up, so 0.3 ms left becomes 1 rather than a poll of 0. A deadline already past clamps
    // to 0, so poll returns at once, and a huge value clamps to INT_MAX.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max()));
}

} // namespace

PulseServer::PulseServer()
    : socketPath(folder.File("native").string()) {
    // These are the folders that Start's environment points HOME, XDG_RUNTIME_DIR,
    // PULSE_RUNTIME_PATH and PULSE_STATE_PATH at.
    for (const char* name : {"home", "runtime", "state"}) {
        std::filesystem::create_directories(folder.File(name));
    }
    // Configuration files of its own: an empty daemon.conf in place of the system's, and a client.conf
    // that no client of this server (the test's own, pactl) may autospawn by.
    folder.Write("daemon.conf", std::string());
    folder.Write("client.conf", std::string("autospawn = no\n"));
    Start();
}

PulseServer::~PulseServer() {
    if (pid > 0) {
        kill(pid, SIGCONT);
        kill(pid, SIGKILL);
        int status = 0;
        // The result is ignored: a destructor has no way to report a server that outlives the
        // bound.
        Reap(pid, StartBound, status);
    }
}

std::string PulseServer::Address() const {
    return "unix:" + socketPath;
}

EnvironmentChanges PulseServer::ClientEnvironment() const {
    // The nullopt entries unset those variables, so a client takes this server's default sink and
    // source rather than names the user set.
    return {
        {"PULSE_SERVER", Address()},
        {"PULSE_CLIENTCONFIG", folder.File("client.conf").string()},
        // A client makes the cookie file it does not find: here, not in the user's home.
        {"PULSE_COOKIE", folder.File("cookie").string()},
        {"PULSE_RUNTIME_PATH", folder.File("runtime").string()},
        {"PULSE_SINK", std::nullopt},
        {"PULSE_SOURCE", std::nullopt},
    };
}

void PulseServer::Start() {
    // Throws before anything is made when pulseaudio is not on PATH.
    const std::string daemon = Program("pulseaudio");
    // Nothing of the test's environment but PATH: no display (nor a D-Bus launched for one), no user
    // folders, no PULSE_* of the user's.
    const char* path = std::getenv("PATH");
    // This is the whole environment of the server. DBUS_SESSION_BUS_ADDRESS names a path in the
    // folder that nothing here creates.
    std::vector<std::string> environment{
        "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
        "LC_ALL=C",
        "HOME=" + folder.File("home").string(),
        "XDG_CONFIG_HOME=" + folder.File("home/.config").string(),
        "XDG_RUNTIME_DIR=" + folder.File("runtime").string(),
        "PULSE_RUNTIME_PATH=" + folder.File("runtime").string(),
        "PULSE_STATE_PATH=" + folder.File("state").string(),
        "PULSE_CONFIG=" + folder.File("daemon.conf").string(),
        "PULSE_CLIENTCONFIG=" + folder.File("client.conf").string(),
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder.File("no-bus").string(),
    };
    // As root it warns that it is meant for --system, and runs as it would for a user, which is what a
    // test wants.
    std::vector<std::string> args{daemon,
                                  "-n",
                                  "--daemonize=no",
                                  "--exit-idle-time=-1",
                                  "--disallow-exit",
                                  "--use-pid-file=no",
                                  "--realtime=no",
                                  "--high-priority=no",
                                  "--no-cpu-limit",
                                  "--log-target=stderr",
                                  "--log-level=warning",
                                  "-L",
                                  "module-null-sink sink_name=" + sinkName,
                                  "-L",
                                  "module-native-protocol-unix socket=" + socketPath +
                                      " auth-anonymous=1 auth-cookie-enabled=0"};
    const std::string log = folder.File("server.log").string();
    // O_APPEND keeps every start's messages one after another in the same file, which is what Log
    // returns. O_CLOEXEC leaves only the child's dup2 copy past execve.
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (output < 0) {
        throw std::runtime_error("PulseServer: " + log + ": " + std::strerror(errno));
    }
    try {
        // pid is set only when Spawn succeeds; a throw leaves it as it was.
        pid = Spawn(std::move(args), std::move(environment), output);
        // A fresh process is never stopped, whatever the last one was.
        stopped = false;
    } catch (...) {
        close(output);
        throw;
    }
    // The child holds its own copy on its standard output and error; this process needs none.
    close(output);
    WaitUntilAnswering();
}

void PulseServer::WaitUntilAnswering() {
    const auto end = Clock::now() + StartBound;
    std::string last;
    for (;;) {
        int status = 0;
        // The exit check comes before pactl, so a server that crashed at start is reported with
        // its log at once instead of after StartBound.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            throw std::runtime_error("PulseServer: pulseaudio ended (status " +
                                     std::to_string(StatusOf(status)) + ") before it answered. Its log:\n" +
                                     Log());
        }
        // pactl info succeeds only once the server accepts clients on the socket.
        const CommandResult info = Pactl({"info"});
        if (info.status == 0) {
            return;
        }
        // The latest failure text is kept for the timeout message.
        last = info.output;
        if (Clock::now() >= end) {
            throw std::runtime_error("PulseServer: pulseaudio did not answer within " +
                                     std::to_string(StartBound.count()) + " ms; pactl info said:\n" + last +
                                     "Its log:\n" + Log());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void PulseServer::WaitForChange(int options, const char* what) {
    const auto end = Clock::now() + StartBound;
    for (;;) {
        int status = 0;
        // WUNTRACED makes waitpid report a stop, and WCONTINUED a resumption. An exit or a signal
        // death is reported with either, which the check below tells apart.
        const pid_t changed = waitpid(pid, &status, WNOHANG | options);
        if (changed == pid) {
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                // The dead child has been reaped by this waitpid, so pid is cleared before the
                // throw.
                pid = -1;
                throw std::runtime_error(std::string("PulseServer: pulseaudio ended while it was ") + what +
                                         ". Its log:\n" + Log());
            }
            return;
        }
        if (Clock::now() >= end) {
            throw std::runtime_error(std::string("PulseServer: pulseaudio was not ") + what + " within " +
                                     std::to_string(StartBound.count()) + " ms");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PulseServer::Stop() {
    // kill fails once the process is gone, and pid is at most 0 after Kill or a reported end.
    if (pid <= 0 || kill(pid, SIGSTOP) != 0) {
        throw std::runtime_error("PulseServer::Stop: no server is running");
    }
    WaitForChange(WUNTRACED, "being stopped");
    stopped = true;
}

void PulseServer::Continue() {
    if (pid <= 0 || kill(pid, SIGCONT) != 0) {
        throw std::runtime_error("PulseServer::Continue: no server is running");
    }
    // A SIGCONT to a process that was not stopped produces no WCONTINUED report, so waiting here
    // would run out StartBound.
    if (stopped) {
        WaitForChange(WCONTINUED, "going on");
        stopped = false;
    }
}

void PulseServer::Kill() {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGKILL);
    int status = 0;
    const bool reaped = Reap(pid, StartBound, status);
    // pid and stopped are cleared even when the reap timed out, so the destructor and later calls
    // do not signal it again.
    pid = -1;
    stopped = false;
    if (!reaped) {
        throw std::runtime_error("PulseServer::Kill: pulseaudio did not end within " +
                                 std::to_string(StartBound.count()) + " ms of SIGKILL");
    }
}

void PulseServer::Restart() {
    // Start reuses the same folder, socket path and log, so clients keep the same environment
    // across the restart.
    Kill();
    Start();
}

PulseServer::EnvironmentScope PulseServer::UseInThisProcess() const {
    return EnvironmentScope(ClientEnvironment());
}

PulseServer::EnvironmentScope::EnvironmentScope(const EnvironmentChanges& changes) {
    for (const auto& [name, value] : changes) {
        const char* before = std::getenv(name.c_str());
        // The value is saved before the change; nullopt records a variable that was unset, so the
        // destructor unsets it again.
        saved.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

PulseServer::EnvironmentScope::EnvironmentScope(EnvironmentScope&& other) noexcept
    : saved(std::move(other.saved)) {
    // Emptied so that the moved-from scope's destructor restores nothing.
    other.saved.clear();
}

PulseServer::EnvironmentScope::~EnvironmentScope() {
    // In reverse, so that a variable named twice ends as it was first.
    for (auto entry = saved.rbegin(); entry != saved.rend(); ++entry) {
        if (entry->second) {
            setenv(entry->first.c_str(), entry->second->c_str(), 1);
        } else {
            unsetenv(entry->first.c_str());
        }
    }
}

CommandResult PulseServer::Pactl(const std::vector<std::string>& args) const {
    std::vector<std::string> command{Program("pactl")};
    command.insert(command.end(), args.begin(), args.end());
    int ends[2];
    // O_CLOEXEC on both ends: only pactl's dup2 copies on its standard output and error survive
    // execve.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("PulseServer::Pactl: no pipe: ") + std::strerror(errno));
    }
    pid_t child = -1;
    try {
        child = Spawn(std::move(command), ChangedEnvironment(ClientEnvironment()), ends[1]);
    } catch (...) {
        close(ends[0]);
        close(ends[1]);
        throw;
    }
    // The write end must close here; otherwise read would never see end of file while this process
    // still held it.
    close(ends[1]);
    CommandResult result;
    // One deadline covers both the reading and the reap, so a whole run takes at most CommandBound
    // before the kill.
    const auto end = Clock::now() + CommandBound;
    bool late = false;
    for (;;) {
        pollfd ready{ends[0], POLLIN, 0};
        const int polled = poll(&ready, 1, MillisecondsUntil(end));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        // poll returning 0 means the deadline passed (late). Any other error stops the reading
        // without that mark, and the reap decides.
        if (polled <= 0) {
            late = polled == 0;
            break;
        }
        char buffer[4096];
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 is end of file: pactl and every holder of the write end have closed it.
        if (got <= 0) {
            break;
        }
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    // The reap gets only what is left of the deadline. Late output or a pactl still running is
    // killed, and its status then reads 137.
    if (late || !Reap(child, std::chrono::milliseconds(MillisecondsUntil(end)), status)) {
        kill(child, SIGKILL);
        Reap(child, CommandBound, status);
        result.output += "PulseServer::Pactl: pactl ran past " + std::to_string(CommandBound.count()) +
                         " ms and was killed\n";
    }
    result.status = StatusOf(status);
    return result;
}

PulseServer::Sink PulseServer::DefaultSink() const {
    const CommandResult volume = Pactl({"get-sink-volume", "@DEFAULT_SINK@"});
    const CommandResult mute = Pactl({"get-sink-mute", "@DEFAULT_SINK@"});
    // "Volume: front-left: 65536 / 100% / 0.00 dB,   front-right: ...": each channel's raw volume follows
    // its name; 65536 is PA_VOLUME_NORM.
    Sink sink;
    bool any = false;
    const std::string& text = volume.output;
    // Each ": " is tried. With "Volume: front-left: 65536 / 100%, front-right: 32768 / 50%", the
    // one after "Volume" has no digits and is skipped, 65536 followed by " /" gives 1.0, and 32768
    // gives 0.5.
    for (std::size_t at = text.find(": "); volume.status == 0 && at != std::string::npos;
         at = text.find(": ", at + 1)) {
        char* end = nullptr;
        const unsigned long raw = std::strtoul(text.c_str() + at + 2, &end, 10);
        if (end != text.c_str() + at + 2 && std::string_view(end).starts_with(" /")) {
            // The loudest channel wins, so the example above gives 1.0. A failed pactl never
            // enters the loop and leaves any false.
            sink.volume = std::max(sink.volume, static_cast<float>(raw) / 65536.0f);
            any = true;
        }
    }
    if (!any || mute.status != 0 || !mute.output.starts_with("Mute: ")) {
        throw std::runtime_error(
            "PulseServer::DefaultSink: pactl did not tell the default sink's volume and mute:\n" +
            volume.output + mute.output);
    }
    // Any mute output other than one starting "Mute: yes" counts as not muted.
    sink.muted = mute.output.starts_with("Mute: yes");
    return sink;
}

std::string PulseServer::Log() const {
    // The log holds every start's standard error, appended in order.
    std::ifstream in(folder.File("server.log"));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace testsupport

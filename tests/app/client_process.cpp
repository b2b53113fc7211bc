// ClientProcess: the client under test on a private Xvfb display.
#include "client_process.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "app_test_support.h"
#include "support/child_wait.h"
#include "support/file_io.h"
#include "support/udp_port.h"

namespace
{

using Clock = std::chrono::steady_clock;

using app_test::Capture;

// Whether the arguments set the port ("-p N", "--port N", "--port=N", "-pN").
bool NamesPort(const std::vector<std::string>& args)
{
    // rfind with position 0 tests only the start of the argument. "--profile" is not taken for a
    // port: it differs from "--port" at the fourth character, and its second character is not "p".
    for (const std::string& arg : args)
    {
        if (arg.rfind("--port", 0) == 0 || arg.rfind("-p", 0) == 0)
            return true;
    }
    return false;
}

std::string Quote(const std::string& text)
{
    // Within single quotes the shell treats nothing as special, so a quote in the text closes
    // them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text)
    {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The display stays empty when the server could not be started; callers test for that and not for
// the pid.
struct XvfbServer
{
    pid_t pid = -1;
    std::string display;

    XvfbServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        // If fork fails, pid is -1: the parent's path below then reads end of file at once, the
        // display stays empty and the destructor has nothing to end.
        pid = fork();
        if (pid == 0)
        {
            close(fds[0]);
            const int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
            // A descriptor made by pipe stays open across exec, so Xvfb can be given its number.
            const std::string fd = std::to_string(fds[1]);
            // -noreset: by default the server resets whenever its last client leaves, and a
            // client that connects during that reset fails to open the display.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-ac", "-noreset", "-nolisten", "tcp", "-screen",
                   "0", "1024x768x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent must close its own writing end. Otherwise the read below would never see end
        // of file when Xvfb ends without writing a number.
        close(fds[1]);
        // Xvfb writes the display number once it accepts clients.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display = ":" + number;
    }
    ~XvfbServer()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace

const std::string& TestDisplay::Get()
{
    // Started on the first call and shared by the whole test program. A failed start is kept as
    // well: later calls return the same empty name and do not try again.
    static XvfbServer server;
    return server.display;
}

std::vector<TestTool> ClientTestTools()
{
    // Pairs of a program and the package that has it. "identify", used to count colours, comes
    // with ImageMagick too.
    return {{"Xvfb", "xvfb"}, {"xdotool", "xdotool"}, {"xwininfo", "x11-utils"}, {"import", "imagemagick"}};
}

std::string ClientProgram()
{
    // The environment variable wins over the macro of the same name, which is the folder set at
    // build time.
    const char* dir = std::getenv("VORLAN_BIN_DIR");
    return std::string(dir ? dir : VORLAN_BIN_DIR) + "/vorlan";
}

std::string GuiLeakSuppressions()
{
    return std::string(VORLAN_SOURCE_DIR) + "/tests/app/gui_leaks.supp";
}

std::string ConfiguredProfileText()
{
    return "[app]\nconfig_file_version=1\n[user_info]\nforename=Tess\nsurname=Tester\n"
           "[gui/wizard]\nstarted=0\npage_index=0\n";
}

std::string ConfiguredConfigIniText()
{
    return "profile_number=1\nask_for_profile_on_startup=0\nactive_profile=1\nid1=1\n[profile1]\n"
           "profile_name=Profile1\nfile=/vorlan_config.ini\nid=1\naddress_book_id=1\n[address_books]\n"
           "address_book_number=1\nid1=1\n[address_books/address_book1]\nname=Address book1\n"
           "file=/contacts/addressbook.xml\n";
}

void WriteConfiguredProfileIfFresh(const std::string& dataHome, std::optional<std::pair<uid_t, gid_t>> owner)
{
    const std::string folder = dataHome + "/vorlan";
    const std::string file = folder + "/vorlan_config.ini";
    const std::string ini = folder + "/config.ini";
    struct stat info;
    // Either file is enough to leave the folder as the test arranged it. With lstat a pipe or a
    // link that points nowhere counts as present too.
    if (lstat(ini.c_str(), &info) == 0 || lstat(file.c_str(), &info) == 0)
        return;
    std::vector<std::string> made;
    // Outermost folder first, as mkdir makes one level only. Just what was made here is listed, so
    // the chown below leaves the test's own files alone.
    for (const std::string& path : {dataHome, folder, folder + "/contacts"})
    {
        if (mkdir(path.c_str(), 0700) == 0)
            made.push_back(path);
    }
    if (WriteTextFile(file, ConfiguredProfileText(), 0600))
        made.push_back(file);
    if (WriteTextFile(ini, ConfiguredConfigIniText(), 0600))
        made.push_back(ini);
    if (!owner)
        return;
    for (const std::string& path : made)
    {
        if (chown(path.c_str(), owner->first, owner->second) != 0)
            fprintf(stderr, "cannot give %s to the client's user: %s\n", path.c_str(), strerror(errno));
    }
}

ClientProcess::ClientProcess(std::string dataHome, std::string runtimeDir)
    : dataHome_(std::move(dataHome)), runtimeDir_(std::move(runtimeDir))
{
    // The object's address keeps the output files of two clients in one runtime folder apart.
    outPath_ = this->runtimeDir_ + "/client." + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".out";
    errPath_ = this->runtimeDir_ + "/client." + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".err";
}

ClientProcess::~ClientProcess()
{
    // SIGKILL, since a client that hangs must not hold up the test. With an exit code known the
    // child is already reaped, and its pid may belong to another process.
    if (pid_ > 0 && !exitCode_)
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool ClientProcess::Start(const std::vector<std::string>& args, const std::string& program)
{
    const std::string& display = TestDisplay::Get();
    if (display.empty())
        return false;
    const std::string path = program.empty() ? ClientProgram() : program;
    std::vector<std::string> argv{path};
    // A port is added only for the standard program and only if the test names none, so clients
    // that run at the same time do not share one.
    if (program.empty() && !NamesPort(args))
    {
        const uint16_t port = ReserveUdpPort();
        if (port == 0)
            return false;
        argv.insert(argv.end(), {"--port", std::to_string(port)});
    }
    argv.insert(argv.end(), args.begin(), args.end());
    // Copies of the client (an update's old and new build) get the configured profile too.
    if (!freshProfile_)
        WriteConfiguredProfileIfFresh(dataHome_, runAs_);
    // emplace keeps an entry that exists, so values the test has set win over the defaults below.
    std::map<std::string, std::string> childEnv = env_;
    childEnv.emplace("DISPLAY", display);
    childEnv.emplace("XDG_DATA_HOME", dataHome_);
    childEnv.emplace("XDG_RUNTIME_DIR", runtimeDir_);
    childEnv.emplace("VORLAN_SYSTEM_INI", runtimeDir_ + "/no-system.ini");
    childEnv.emplace("LANG", "C");
    childEnv.emplace("LSAN_OPTIONS", "suppressions=" + GuiLeakSuppressions() + ":print_suppressions=0");
    childEnv.emplace("NO_AT_BRIDGE", "1");
    childEnv.emplace("VORLAN_TEST_CAMERA", "1");

    pid_ = fork();
    if (pid_ < 0)
        return false;
    if (pid_ == 0)
    {
        for (const auto& [name, value] : childEnv)
            setenv(name.c_str(), value.c_str(), 1);
        // Both variables take precedence over LANG and would change the language of the titles the
        // tests look for. They are removed after the loop, so a test cannot set them through its
        // environment either.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        // Opened before the change of user, so the caller's rights apply, and emptied on each
        // start.
        const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(out, 1);
        dup2(err, 2);
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        if (runAs_)
        {
            // The order is fixed: once setuid has given up root, the groups can no longer be
            // changed. Code 126 tells this failure from the 127 of a failed exec.
            if (setgroups(0, nullptr) != 0 || setgid(runAs_->second) != 0 || setuid(runAs_->first) != 0)
                _exit(126);
            setenv("HOME", dataHome_.c_str(), 1);
        }
        std::vector<char*> raw;
        for (std::string& arg : argv)
            raw.push_back(arg.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        _exit(127);
    }
    // Only says that the fork worked. A program that cannot be run shows up later as exit code
    // 127.
    return true;
}

std::optional<int> ClientProcess::WaitForExit(int timeoutMs)
{
    // A child can be reaped only once, so the stored code answers later calls. A client that was
    // never started gives an empty result.
    if (exitCode_ || pid_ <= 0)
        return exitCode_;
    int status = 0;
    if (!WaitForChild(pid_, timeoutMs, &status))
        return std::nullopt;
    exitCode_ = ExitCodeOf(status);
    return exitCode_;
}

bool ClientProcess::IsRunning()
{
    // A wait of 0 ms is a poll, but it also reaps an ended client and stores its exit code.
    return pid_ > 0 && !WaitForExit(0);
}

unsigned long ClientProcess::WaitForWindow(const std::string& titleRegex, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // With --all a window must match both the pid and the title, so a window of another client on
    // the shared display is not returned.
    const std::string command = "DISPLAY=" + TestDisplay::Get() +
                                " xdotool search --all --onlyvisible --pid " + std::to_string(pid_) +
                                " --name " + Quote(titleRegex) + " 2>/dev/null";
    while (Clock::now() < deadline)
    {
        const std::string out = Capture(command);
        // Takes the first id when several windows match; empty output gives 0.
        const unsigned long window = std::strtoul(out.c_str(), nullptr, 10);
        if (window != 0)
            return window;
        if (!IsRunning())
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

// Sends the message that a window manager sends for its close button. True means only that the
// event was sent, not that the window has closed, so callers wait for the exit or the next window.
bool ClientProcess::RequestClose(unsigned long window)
{
    Display* display = XOpenDisplay(TestDisplay::Get().c_str());
    if (!display)
        return false;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
    return sent != 0;
}

int ClientProcess::CountWindowColours(unsigned long window)
{
    const std::string shot = runtimeDir_ + "/shot.png";
    const std::string grab = "import -display " + TestDisplay::Get() + " -window " + std::to_string(window) +
                             " " + Quote(shot) + " 2>/dev/null";
    if (std::system(grab.c_str()) != 0)
        return 0;
    // Gives the number of different colours: 1 means a window of a single colour, 0 that no
    // picture could be taken or read.
    return std::atoi(Capture("identify -format %k " + Quote(shot) + " 2>/dev/null").c_str());
}

void ClientProcess::Signal(int signal)
{
    // A client that has ended but was not waited for still holds its pid, so the signal cannot
    // reach a stranger.
    if (pid_ > 0 && !exitCode_)
        kill(pid_, signal);
}

std::string ClientProcess::Stdout() const
{
    return ReadTextFile(outPath_);
}
std::string ClientProcess::StandardError() const
{
    return ReadTextFile(errPath_);
}

std::string ClientProcess::Stderr() const
{
    // The log goes to its file once one can be written; the lines are read from there too.
    std::string text = StandardError();
    const std::string folder = dataHome_ + "/vorlan/log";
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        }
        closedir(dir);
    }
    // readdir has no fixed order. The names run from the year down to the second, so sorting by
    // name puts the logs in order of time.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        text += ReadTextFile(folder + "/" + name);
    return text;
}

bool ClientProcess::WaitForStderr(const std::string& text, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The text is looked for before the clock, so a timeout of 0 still checks once. Unlike
    // WaitForWindow, this waits until the deadline even if the client has ended.
    while (Stderr().find(text) == std::string::npos)
    {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

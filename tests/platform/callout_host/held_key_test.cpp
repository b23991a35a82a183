// The program's boxes on a real X server (its own Xvfb), driven by real X
// key events (XTest) with the server's auto-repeat on at the rate a desktop
// has (first repeat after 660 ms, then every 40 ms), which arrives as
// release/press pairs Qt does not flag as repeats. A key held across the
// opening of a box answers nothing -- while held, nor by its release -- and
// the file the question is about stays as it was; a press and release made
// after the box opened answers it.
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/callout_host.h"
#include "tests/support/hang_guard.h"
#include "tests/support/scratch_folder.h"

// Last: Xlib's macros (None, True, Status ...) would rewrite the headers
// above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A desktop's auto-repeat, as xev shows it.
constexpr unsigned kRepeatDelayMs = 660;
constexpr unsigned kRepeatIntervalMs = 40;
// Held long enough for the first repeat and a run of pairs after it.
constexpr auto kHeld = 1200ms;
// A box's first moments, in which it takes no key.
constexpr auto kOpeningQuiet = 500ms;

bool on_path(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// A child program with its standard input and output on pipes.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
    {
        int to_child[2];
        int from_child[2];
        if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> variables = environment;
        for (char** variable = environ; *variable; ++variable) {
            const std::string entry = *variable;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const std::string& given : environment)
                replaced = replaced || given.substr(0, given.find('=')) == name;
            if (!replaced)
                variables.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(to_child[0]);
        ::close(from_child[1]);
        input_ = to_child[1];
        output_ = from_child[0];
    }
    ~Child()
    {
        if (input_ >= 0)
            ::close(input_);
        if (output_ >= 0)
            ::close(output_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    int output() const { return output_; }

    void send(const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(::write(input_, text.data(), text.size()), ssize_t(text.size()));
    }

    // The next line the child prints, or nothing when none comes in time.
    std::optional<std::string> line(std::chrono::milliseconds wait)
    {
        const auto until = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const size_t end = buffered_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd ready{output_, POLLIN, 0};
            if (left.count() < 0 || ::poll(&ready, 1, int(left.count())) <= 0)
                return std::nullopt;
            char bytes[256];
            const ssize_t got = ::read(output_, bytes, sizeof bytes);
            if (got <= 0)
                return std::nullopt;
            buffered_.append(bytes, size_t(got));
        }
    }

    // Ends the child and gives its exit status.
    int finish()
    {
        ::close(input_);
        input_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffered_;
};

// An X server of this test's own, on a display it chose free.
class OwnXServer {
public:
    OwnXServer() : server_({"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {})
    {
        if (const std::optional<std::string> number = server_.line(20s))
            display_ = ":" + *number;
    }
    const std::string& display() const { return display_; }

private:
    Child server_;
    std::string display_;
};

// Real key events on the server through XTest.
class Keyboard {
public:
    explicit Keyboard(const std::string& display) : display_(XOpenDisplay(display.c_str()))
    {
        if (!display_)
            return;
        XAutoRepeatOn(display_);
        XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, kRepeatDelayMs, kRepeatIntervalMs);
        XSync(display_, False);
    }
    ~Keyboard()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool open() const { return display_ != nullptr; }
    std::pair<unsigned, unsigned> repeat_rate() const
    {
        unsigned delay = 0;
        unsigned interval = 0;
        XkbGetAutoRepeatRate(display_, XkbUseCoreKbd, &delay, &interval);
        return {delay, interval};
    }
    void down(KeySym key) { send(key, True); }
    void up(KeySym key) { send(key, False); }

private:
    void send(KeySym key, Bool down)
    {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), down, CurrentTime);
        XSync(display_, False);
    }
    Display* display_;
};

struct HeldKey {
    const char* name;
    KeySym key;
    int question_answer;  // what a fresh press of the key answers the replace question
    KeySym answers_ok;    // the key that answers a box with OK alone afresh
};

const HeldKey kHeldKeys[] = {
    {"Return", XK_Return, IDNO, XK_Return},
    {"KP_Enter", XK_KP_Enter, IDNO, XK_KP_Enter},
    {"space", XK_space, IDNO, XK_space},
    // "y" has no button in a box with OK alone: Return answers that one.
    {"y", XK_y, IDYES, XK_Return},
};

const char* const kBoxes[] = {"replace", "warning", "summary"};

// The boxes' program on an X server of this test's own, with the server's
// keyboard, showing its window and ready for "open" commands.
class BoxesOnAnXServer {
public:
    explicit BoxesOnAnXServer(const std::string& scratch_name) : folder_(scratch_name)
    {
        if (!on_path("Xvfb"))
            return;
        server_.emplace();
        if (server_->display().empty())
            return;
        keyboard_.emplace(server_->display());
        if (!keyboard_->open())
            return;
        // The program's leaks are still found, but not what libdbus keeps
        // for the process's life once the xcb platform has connected to the
        // bus. libxkbcommon-x11 takes the server's key names with strndup,
        // which reads no further than the length it is given: a string
        // check that reads on to a terminating zero calls that an overflow.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        program_.emplace(std::vector<std::string>{LUMADRA_HELD_KEY_BOXES, output().string()},
                         std::vector<std::string>{
                             "DISPLAY=" + server_->display(), "QT_QPA_PLATFORM=xcb",
                             std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=") + LUMADRA_HELD_KEY_LSAN,
                             std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") + ":strict_string_checks=0"});
    }

    // Why the boxes cannot be driven here; empty when they can.
    std::string unusable()
    {
        if (!server_)
            return "Xvfb is not installed";
        if (server_->display().empty())
            return "Xvfb did not say its display";
        if (!keyboard_->open())
            return "the test cannot open the X display";
        if (keyboard_->repeat_rate() != std::make_pair(kRepeatDelayMs, kRepeatIntervalMs))
            return "the server did not take a desktop's auto-repeat rate";
        if (!program_->started())
            return "held_key_boxes did not start";
        if (program_->line(30s) != std::optional<std::string>("ready"))
            return "held_key_boxes did not say it was ready";
        return {};
    }

    Child& program() { return *program_; }
    Keyboard& keyboard() { return *keyboard_; }
    std::filesystem::path output() const { return folder_ / "film.mp4"; }

    // A press and release made for a box.
    void tap(KeySym key)
    {
        keyboard_->down(key);
        std::this_thread::sleep_for(60ms);
        keyboard_->up(key);
    }

    void quit()
    {
        program_->send("quit");
        const int status = program_->finish();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

private:
    const ScratchFolder folder_;
    std::optional<OwnXServer> server_;
    std::optional<Keyboard> keyboard_;
    std::optional<Child> program_;
};

// Skips the test, saying so, where Xvfb is missing; fails it where the
// boxes cannot be driven for another reason.
void require_usable(BoxesOnAnXServer& boxes)
{
    const std::string why = boxes.unusable();
    if (why.empty())
        return;
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed: the boxes cannot be driven by real X key events here";
    FAIL() << why;
}

std::string answer_line(const char* box, int answer) { return std::string("answer ") + box + " " + std::to_string(answer); }

TEST(HeldKeys, AnswerNoBoxOnARealXServer)
{
    HangGuard guard(std::chrono::seconds(240));
    BoxesOnAnXServer boxes("held_keys");
    require_usable(boxes);
    if (IsSkipped() || HasFatalFailure())
        return;
    Child& program = boxes.program();
    Keyboard& keyboard = boxes.keyboard();
    const std::filesystem::path output = boxes.output();
    const std::string earlier = "the user's earlier film";

    // The box just shown stays open while `key` is held on through the
    // server's repeats and when it is released, and the file is untouched.
    const auto released_unanswered = [&](KeySym key) {
        std::this_thread::sleep_for(kHeld);
        EXPECT_EQ(program.line(0ms), std::nullopt) << "answered while the key was held";
        keyboard.up(key);
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(program.line(0ms), std::nullopt) << "answered by the held key's release";
        EXPECT_EQ(read_file(output), earlier);
    };
    for (const HeldKey& held : kHeldKeys) {
        for (const char* box : kBoxes) {
            SCOPED_TRACE(std::string(held.name) + " held across the opening of the " + box);
            { std::ofstream(output, std::ios::binary | std::ios::trunc) << earlier; }
            // Down before the box opens, and held while it opens and on
            // through the server's repeats.
            keyboard.down(held.key);
            std::this_thread::sleep_for(50ms);
            program.send(std::string("open ") + box);
            ASSERT_EQ(program.line(10s), std::optional<std::string>(std::string("shown ") + box));
            released_unanswered(held.key);
            // A press and release made for the box answers it.
            const bool question = std::string(box) == "replace";
            boxes.tap(question ? held.key : held.answers_ok);
            const int answer = question ? held.question_answer : IDOK;
            ASSERT_EQ(program.line(10s), std::optional<std::string>(answer_line(box, answer)));
            EXPECT_EQ(read_file(output), answer == IDYES ? "replaced" : earlier);
        }
    }
    // The batch's way: a key pressed for the replace question answers it
    // and is held on while the summary opens at once after it. (Space
    // answers on its release, which Qt may or may not find to be a
    // repeat's: the rows above hold it across each opening.)
    for (const HeldKey& held : kHeldKeys) {
        if (held.question_answer != IDNO || held.key == XK_space)
            continue;
        SCOPED_TRACE(std::string(held.name) + " answering the replace question, held across the summary's opening");
        { std::ofstream(output, std::ios::binary | std::ios::trunc) << earlier; }
        program.send("open replace summary");
        ASSERT_EQ(program.line(10s), std::optional<std::string>("shown replace"));
        // Past the question's first half second, in which it takes no key.
        std::this_thread::sleep_for(kOpeningQuiet);
        keyboard.down(held.key);
        ASSERT_EQ(program.line(5s), std::optional<std::string>(answer_line("replace", IDNO)));
        ASSERT_EQ(program.line(10s), std::optional<std::string>("shown summary"));
        released_unanswered(held.key);
        boxes.tap(held.key);
        ASSERT_EQ(program.line(10s), std::optional<std::string>(answer_line("summary", IDOK)));
    }
    boxes.quit();
}

// A box takes no key in its first half second, as a browser holds a
// dialog's buttons: a fast double press of Return, whose first press
// answers the replace question, leaves the batch's summary that opens
// under the second press open to be read; a press after the summary's
// first half second answers it.
TEST(BoxKeys, ADoublePressAcrossTheSummarysOpeningLeavesItOpen)
{
    HangGuard guard(std::chrono::seconds(120));
    BoxesOnAnXServer boxes("double_press");
    require_usable(boxes);
    if (IsSkipped() || HasFatalFailure())
        return;
    Child& program = boxes.program();
    Keyboard& keyboard = boxes.keyboard();
    struct Row {
        const char* name;
        KeySym key;
        // The second press 50 ms after the first, as a person double
        // presses; else the moment the summary is seen to have opened, so
        // that it surely lands on the summary.
        bool fixed_gap;
    };
    const Row rows[] = {
        {"Return twice 50 ms apart", XK_Return, true},
        {"KP_Enter twice 50 ms apart", XK_KP_Enter, true},
        {"Return, and again as the summary opens", XK_Return, false},
        {"KP_Enter, and again as the summary opens", XK_KP_Enter, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        program.send("open replace summary");
        ASSERT_EQ(program.line(10s), std::optional<std::string>("shown replace"));
        std::this_thread::sleep_for(kOpeningQuiet);
        keyboard.down(row.key);
        std::this_thread::sleep_for(25ms);
        keyboard.up(row.key);
        if (row.fixed_gap) {
            std::this_thread::sleep_for(25ms);
            keyboard.down(row.key);
            std::this_thread::sleep_for(25ms);
            keyboard.up(row.key);
            ASSERT_EQ(program.line(5s), std::optional<std::string>(answer_line("replace", IDNO)));
            ASSERT_EQ(program.line(10s), std::optional<std::string>("shown summary"));
        } else {
            ASSERT_EQ(program.line(5s), std::optional<std::string>(answer_line("replace", IDNO)));
            ASSERT_EQ(program.line(10s), std::optional<std::string>("shown summary"));
            keyboard.down(row.key);
            std::this_thread::sleep_for(25ms);
            keyboard.up(row.key);
        }
        // Well past the second press: the summary is still open.
        std::this_thread::sleep_for(kOpeningQuiet + 200ms);
        const std::optional<std::string> closed = program.line(0ms);
        EXPECT_EQ(closed, std::nullopt) << "the second press closed the summary";
        if (closed)
            continue;
        // Its first half second over, a press answers it.
        boxes.tap(row.key);
        ASSERT_EQ(program.line(10s), std::optional<std::string>(answer_line("summary", IDOK)));
    }
    boxes.quit();
}

}  // namespace

// The tool as `cmake --install` lays it out, started from a folder that holds nothing of it:
// it must find its images and open its main window.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "values/version.h"
#include "xdisplay.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Reads the whole file into a string; the test attaches this text to failure messages, so a failed
// install or start shows its log or the program's error output.
std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A viewable top-level window with this title, anywhere under the root (window managers and
// Tk's wrapper windows put the titled window one level down).
bool hasViewableWindow(Display* display, Window window, const std::string& title, int depth = 0) {
    // XFetchName returns nonzero when the window has a name, and that name must be released with
    // XFree, so the title is compared before the free.
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        const bool same = title == name;
        XFree(name);
        XWindowAttributes attributes{};
        // A window whose title matches but is not viewable does not count; the search then goes on
        // into its children.
        if (same && XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable)
            return true;
    }
    // The root is depth 0, so the titles of windows at depths 1, 2 and 3 are checked, but the
    // children of a depth-3 window are never listed.
    if (depth > 2) return false;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // If the tree cannot be queried there are no children to search, so the answer is false.
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return false;
    bool found = false;
    // The loop stops at the first child whose subtree holds the window.
    for (unsigned int i = 0; i < count && !found; ++i)
        found = hasViewableWindow(display, children[i], title, depth + 1);
    if (children != nullptr) XFree(children);
    return found;
}

// mkdtemp fills in the XXXXXX in place and creates a new, uniquely named folder, so the two
// TempDirs never share a path; removal ignores errors, so the destructor never throws.
struct TempDir {
    explicit TempDir(const char* stem) {
        std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

TEST(InstalledTool, StartsFromAnyFolderAndFindsItsImages) {
    TempDir prefix("zephrin-prefix");
    TempDir elsewhere("zephrin-elsewhere");
    // Every path is quoted, and all install output goes into install.log inside the second folder,
    // away from the prefix.
    const std::string install = std::string("\"") + ZEPHRIN_CMAKE + "\" --install \"" + ZEPHRIN_BUILD_DIR +
                                "\" --prefix \"" + prefix.path.string() + "\" > \"" +
                                (elsewhere.path / "install.log").string() + "\" 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << readAll(elsewhere.path / "install.log");
    const fs::path program = prefix.path / "bin" / "zephrin";
    ASSERT_TRUE(fs::exists(program));
    // Installed stripped: no debug sections, and smaller than the program the build made.
    const std::string sections =
        "readelf -S --wide \"" + program.string() + "\" > \"" + (elsewhere.path / "sections.txt").string() + "\" 2>&1";
    ASSERT_EQ(std::system(sections.c_str()), 0);
    EXPECT_EQ(readAll(elsewhere.path / "sections.txt").find(".debug_"), std::string::npos);
    EXPECT_LT(fs::file_size(program), fs::file_size(fs::path(ZEPHRIN_BUILD_DIR) / "src" / "zephrin"));
    for (const char* image : {"QRotan.png", "favicon.png", "toggle_switch_on.png", "enter_white_25x25.gif"})
        EXPECT_TRUE(fs::exists(prefix.path / "share" / "zephrin" / "imgs" / image)) << image;

    tktest::OwnDisplay xserver;
    const fs::path errors = elsewhere.path / "stderr.txt";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child starts in a folder that holds nothing of the tool, so the images can only be
        // found through the install layout; exit codes 126 and 127 mark a failed chdir and a
        // failed exec.
        if (::chdir(elsewhere.path.c_str()) != 0) ::_exit(126);
        // If stderr.txt cannot be opened, the child keeps the stderr it inherited.
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, STDERR_FILENO);
        ::setenv("LANG", "C.UTF-8", 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }

    Display* display = XOpenDisplay(xserver.name().c_str());
    ASSERT_NE(display, nullptr);
    const std::string title(zephrin_Title);
    bool shown = false;
    bool exited = false;
    int status = 0;
    // A loaded machine may take long to start it; what counts is that the window comes.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    // Polls every 50 ms until the window is viewable, the child has ended, or 120 s have passed.
    while (!shown && !exited && std::chrono::steady_clock::now() < deadline) {
        shown = hasViewableWindow(display, DefaultRootWindow(display), title);
        // With WNOHANG, waitpid returns the pid only once the child has ended, and it reaps the
        // child and fills status.
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!shown && !exited) std::this_thread::sleep_for(50ms);
    }
    XCloseDisplay(display);
    // A child that is still running is stopped and reaped, so no zombie is left behind; exited
    // stays false in that case.
    if (!exited) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
    }
    // Ending before the loop stops counts as a failure even if the window was seen in the same
    // pass.
    EXPECT_FALSE(exited) << "the installed tool ended with status " << status << ": " << readAll(errors);
    EXPECT_TRUE(shown) << "no window titled \"" << title << "\" within 120 s";
}

}  // namespace

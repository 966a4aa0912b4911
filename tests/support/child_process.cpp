#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tktest {

pid_t startChild(const std::vector<std::string>& command, int keepOpen) {
    if (command.empty()) throw std::invalid_argument("no program to start");
    // Built before the fork: the child only calls what is safe after forking a threaded process.
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork for " + command.front());
    if (pid == 0) {
        // It must not outlive a test binary that crashed or was killed by a time-out.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(126);
        if (keepOpen >= 0 && ::fcntl(keepOpen, F_SETFD, 0) != 0) ::_exit(126);
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull < 0) ::_exit(126);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

void stopChild(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

}  // namespace tktest

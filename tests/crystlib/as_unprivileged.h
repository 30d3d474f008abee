// Runs a piece of a test as an ordinary user would run it. The tests may run
// as the superuser, who writes into a folder without write permission; a
// program's message for an output it may not create is only seen as a user
// would see it in a child process that obeys file permissions first.
#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>

// Gives up the superuser's power to pass over file permissions (read, write
// and search of any file, acting as any file's owner), keeping the user:
// the files and folders a test made stay its own, so that a scratch folder
// under a temporary folder only its owner may enter is still reached (a
// change to another user could not reach it), while a folder the test made
// read-only refuses new files. Dropped from the permitted set as well, since
// access() checks the permitted set for the superuser. False when it fails.
inline bool obey_file_permissions() {
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
  __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &head, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    const unsigned bit = 1u << (cap % 32);
    data[cap / 32].effective &= ~bit;
    data[cap / 32].permitted &= ~bit;
    data[cap / 32].inheritable &= ~bit;
  }
  return ::syscall(SYS_capset, &head, data) == 0;
}

// Forks, gives up passing over file permissions in the child when running as
// the superuser, runs body there and hands back the text it returns (say the
// messages the child showed). The child ends with _exit, so that no exit
// handler of the test process (its scratch clean-up) runs twice. A child that
// could not give that up or died returns a text saying so.
inline std::string run_as_unprivileged(const std::function<std::string()>& body) {
  int fd[2];
  if (::pipe(fd) != 0) return "child: no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fd[0]);
    ::close(fd[1]);
    return "child: no fork";
  }
  if (pid == 0) {
    ::close(fd[0]);
    std::string out;
    if (::geteuid() == 0 && !obey_file_permissions()) {
      out = "child: cannot give up passing over file permissions";
    } else {
      // Nothing may leave the child but its text: an exception caught by
      // the test framework would go on running the tests in the child.
      try {
        out = body();
      } catch (const std::exception& e) {
        out = std::string("child: exception: ") + e.what();
      } catch (...) {
        out = "child: exception";
      }
    }
    for (std::size_t at = 0; at < out.size();) {
      const ssize_t n = ::write(fd[1], out.data() + at, out.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(fd[1]);
    ::_exit(0);
  }
  ::close(fd[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  ::close(fd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "child: ended abnormally";
  return text;
}

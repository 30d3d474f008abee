// Runs a piece of a test as an ordinary user. The tests run as the superuser,
// who writes into a folder without write permission; a program's message for
// an output it may not create is only seen as a user would see it in a child
// process that has given up the superuser (user and group 65534) first.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>

// Forks, drops to user and group 65534 in the child when running as the
// superuser, runs body there and hands back the text it returns (say the
// messages the child showed). The child ends with _exit, so that no exit
// handler of the test process (its scratch clean-up) runs twice. A child that
// could not drop the superuser or died returns a text saying so.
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
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      out = "child: cannot leave the superuser";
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

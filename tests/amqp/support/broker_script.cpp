/*
 * Runs the broker script as a child process and waits for it, so that a test goes on only after
 * the command has finished. Output, when asked for, comes through a pipe that is read to its end
 * before the wait; otherwise the child could block on a full pipe and the wait would not return.
 */
#include "support/broker_script.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace kvoi_test {

bool brokerScript(const Broker& broker, const std::string& command,
                  const std::vector<std::string>& arguments, std::string* output) {
  const char* script = std::getenv("KVOI_BROKER_SCRIPT");
  if (script == nullptr || *script == '\0' || broker.dir.empty()) {
    return false;
  }
  std::vector<std::string> words = {script, command, broker.dir};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(&word[0]);
  }
  argv.push_back(nullptr);

  int ends[2] = {-1, -1};
  if (output != nullptr && pipe(ends) != 0) {
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, script, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output != nullptr) {
    // The parent's copy of the write end has to go, or the read below would never see the end of
    // the output.
    close(ends[1]);
    char chunk[4096];
    ssize_t count = 0;
    while ((count = read(ends[0], chunk, sizeof chunk)) != 0) {
      if (count > 0) {
        output->append(chunk, static_cast<std::size_t>(count));
      } else if (errno != EINTR) {
        break;
      }
    }
    close(ends[0]);
  }
  // Checked only here, so both pipe ends are closed when the script could not be started.
  if (spawned != 0) {
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string nodeConnection(const Broker& broker, const int node) {
  return "127.0.0.1(" + broker.value("KVOI_BROKER_PORT_" + std::to_string(node)) + ")";
}

// Works on a copy, so the shared broker keeps its own connection name.
Broker brokerAtNode(const Broker& broker, const int node) {
  Broker atNode = broker;
  atNode.connection = nodeConnection(broker, node);
  return atNode;
}

} // namespace kvoi_test

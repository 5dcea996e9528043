// kvodlq: the dead-letter queue handler. See docs/kvodlq.md and kvodlq.1.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "event_log.hpp"
#include "handler.hpp"
#include "rules.hpp"
#include "session.hpp"

namespace {

// A signal handler gets nothing but the signal number, so the flags have to live at file level.
// main hands the same object to the Handler.
kvodlq::Signals gSignals;

// Sets a flag and returns, because very little else is allowed inside a signal handler. The work a
// signal asks for is left to code outside it.
extern "C" void onSignal(int number) {
  if (number == SIGTERM || number == SIGINT) gSignals.stop = 1;
  if (number == SIGHUP) gSignals.reload = 1;
  if (number == SIGUSR1) gSignals.summary = 1;
}

void installSignals() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  // A reload or a summary asked for in the middle of a broker call must not
  // break the call.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaction(number, &action, nullptr);
  // With SIGPIPE ignored, a write to a connection that the broker has dropped returns an error,
  // which Session can report, instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
}

// The first line of the file, without its line end.
bool readPassword(const std::string& file, std::string& password) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // An empty file gives an empty password and still counts as read: getline then sets failbit,
  // while the return value looks at badbit.
  std::getline(in, password);
  // A file with CRLF line ends leaves the carriage return on the line, and the broker would take
  // it as part of the password.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return !in.bad();
}

} // namespace

int main(int argc, char** argv) {
  CLI::App app{"kvodlq: handle the messages of a dead-letter queue by the rules of a file"};
  kvodlq::HandlerOptions options;
  std::string connection = "localhost(5672)";
  std::string user = "guest";
  std::string passwordFile;
  std::string virtualHost = "/";
  app.add_option("--queue", options.queue, "the dead-letter queue")->required();
  app.add_option("--rules", options.rulesFile, "the rules file")->required();
  app.add_option("--connection", connection, "host(port) entries separated by commas, tried in order");
  app.add_option("--user", user, "the user name (default guest)");
  app.add_option("--password-file", passwordFile,
                 "a file whose first line is the password (else the environment's KVOMSG_PASSWORD)");
  app.add_option("--vhost", virtualHost, "the broker's virtual host (default /)");
  app.add_flag("--once", options.once, "handle what is on the queue, then exit");
  app.add_flag("--dry-run", options.dryRun, "print what each message would get and change nothing");
  app.add_option("--prefetch", options.prefetch, "messages taken at a time (default 10)")
      ->check(CLI::Range(1u, 10000u));
  app.set_version_flag("--version", KVODLQ_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 also throws for --help and --version, with code 0. Its other codes are folded into
    // kExitUsage, so a caller sees one status for a bad command line.
    const int code = app.exit(e);
    return code == 0 ? 0 : kvodlq::kExitUsage;
  }

  kvodlq::EventLog log(stdout, stderr, isatty(STDOUT_FILENO) != 0);
  std::vector<kvodlq::Session::Address> addresses;
  if (!kvodlq::Session::parseAddresses(connection, addresses)) {
    log.notice("usage", "--connection is a list of host(port) entries separated by commas");
    return kvodlq::kExitUsage;
  }
  std::string password;
  // The file wins over the environment, and the environment over the default. A KVOMSG_PASSWORD
  // that is set but empty counts as given and yields an empty password, not guest.
  if (!passwordFile.empty()) {
    if (!readPassword(passwordFile, password)) {
      log.notice("usage", "cannot read the password file " + passwordFile);
      return kvodlq::kExitUsage;
    }
  } else if (const char* env = std::getenv("KVOMSG_PASSWORD")) {
    password = env;
  } else {
    password = "guest";
  }

  kvodlq::RuleSet rules;
  kvodlq::ParseError error;
  if (!kvodlq::RulesParser().parseFile(options.rulesFile, rules, error)) {
    log.notice("rules", error.text());
    return kvodlq::kExitUsage;
  }

  // Until this point the signals keep their default action, so an interrupt while the rules are
  // being read simply ends the program.
  installSignals();
  kvodlq::Session session;
  session.configure(std::move(addresses), user, std::move(password), virtualHost);
  // Declared after session and log, so it is destroyed before them.
  kvodlq::Handler handler(options, std::move(rules), session, log, gSignals);
  const int status = handler.run();
  log.summary();
  return status;
}

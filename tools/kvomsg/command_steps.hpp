#ifndef KVOMSG_COMMAND_STEPS_HPP
#define KVOMSG_COMMAND_STEPS_HPP

// The steps that several subcommands take, each printing what went wrong to
// standard error as "kvomsg COMMAND: ..." and giving the exit status, or
// kSuccess when the step succeeded. command is the subcommand's name.

#include <cstddef>
#include <string>

#include "build.hpp"
#include "chain.hpp"
#include "input_file.hpp"
#include "message.hpp"
#include "output_file.hpp"
#include "status.hpp"

namespace kvomsg_tool {

// Opens the file to write, "-" for standard output.
int openOutput(const char* command, const std::string& path, OutputFile& file);

// Opens a message file to read, "-" for standard input, up to the longest
// message file. problem, when given, is set to what was printed after the
// command's name.
int openMessageFile(const char* command, const std::string& path, InputFile& file,
                    std::string* problem = nullptr);

// Reads the message in the file's bytes in place: only to be read, and only
// while the file is open. problem, when given, is set to why it cannot be
// read.
int adoptFile(const char* command, const std::string& path, const InputFile& file, Message& message,
              std::string* problem = nullptr);

// Both: opens the message file and reads its message in place.
int openAndAdopt(const char* command, const std::string& path, InputFile& file,
                 Message& message, std::string* problem = nullptr);

// "kvomsg COMMAND: x.kvm: item 2 (KvoRfh) at data offset 172 cannot be
// read: ..."
void printReadFailure(const char* command, const std::string& path, std::size_t number,
                      const ReadFailure& failure);

// Builds on the message as it is (its warnings printed) and writes the
// message's file to the open output; nothing is left at its path on a
// failure.
int buildAndWrite(const char* command, const BuildRequest& request, OutputFile& file,
                  Message& message);

// Prints the message file's descriptor and items, as lines or one JSON
// document, each part as it is read; 1 after what could be read when an item
// cannot be read. A file that cannot be read, or is no message, is printed
// in JSON as check --json prints it: "file", "status" and "problem".
int showFile(const char* command, const std::string& path, bool json);

} // namespace kvomsg_tool

#endif

/*
 * Runs the bench program through a shell pipe under the emulator and collects what it prints. The
 * constructor starts the process and returns at once, while Output blocks until it ends, so
 * children constructed together run side by side.
 */
#include "children.h"

#include <cstdlib>
#include <filesystem>

namespace bench {
namespace {

// The paths are the build's own, and hold no quote.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

[[noreturn]] void Fail(const std::string& command) {
    fprintf(stderr, "failed: %s\n", command.c_str());
    exit(1);
}

}  // namespace

Child::Child(const Build& build, const std::string& emulatorOptions, const std::string& arguments)
    : command_((build.dll.empty() ? "env -u KESTREL_DRIVER"
                                  : "env KESTREL_DRIVER=" + Quoted(build.dll)) +
               " qemu-i386 " + emulatorOptions + " " + Quoted(Self()) + " " + arguments),
      output_(popen(command_.c_str(), "r")) {
    if (!output_) Fail(command_);
}

// Output nulls the pointer once it has closed the pipe, so this closes only a child whose output
// was not taken.
Child::~Child() {
    if (output_) pclose(output_);
}

// Call it once: it reads to the end of the pipe, then closes it to learn the exit status.
std::string Child::Output() {
    std::string text;
    char chunk[1 << 16];
    for (size_t read; (read = fread(chunk, 1, sizeof chunk, output_));) text.append(chunk, read);
    const int status = pclose(output_);
    output_ = nullptr;
    if (status != 0) Fail(command_);
    return text;
}

std::string CounterOptions(const char* argument) {
    return "-plugin " + Quoted(std::string(INSTRUCTION_COUNTER) + (argument ? "," : "") +
                               (argument ? argument : ""));
}

const std::string& Self() {
    static const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    return self;
}

}  // namespace bench

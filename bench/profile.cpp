/*
 * Finds what each procedure costs by subtracting a run of N frames from a run of 2N, which cancels
 * start-up and preparation. A child prints its code map after its frames, and the counter adds its
 * block lines at exit. ReadRun parses both kinds of line, Attribution turns block addresses into
 * procedure names through the symbol tables, and PrintCosts lists the differences. The children
 * are all started before the first output is read, so they run at the same time.
 */
#include "profile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "machine.h"

namespace bench {
namespace {

constexpr size_t SHOWN = 25;  // procedures of each build
constexpr size_t NAME_WIDTH = 140;

[[noreturn]] void Fail(const std::string& message) {
    fprintf(stderr, "profile: %s\n", message.c_str());
    exit(1);
}

// A procedure's own name keeps its namespace, since the driver's entry points and the runtime's,
// which call them, share their plain names; the driver's types need none.
std::string Shortened(std::string name) {
    // The anonymous namespace goes first, everywhere, because its own parenthesis would otherwise
    // pass for the start of the parameters. After that "kestrel::" is erased only from the first
    // bracket on: "kestrel::Draw(kestrel::Context&)" becomes "kestrel::Draw(Context&)".
    for (const std::string_view noise : {"(anonymous namespace)::", "kestrel::"})
        for (size_t at = noise == "kestrel::" ? name.find_first_of("<(") : 0;
             (at = name.find(noise, at)) != std::string::npos;)
            name.erase(at, noise.size());
    if (name.size() > NAME_WIDTH) name = name.substr(0, NAME_WIDTH - 3) + "...";
    return name;
}

// The procedures of an image, as nm lists them.
class SymbolTable {
public:
    SymbolTable(const std::string& nm, const std::string& file) {
        const std::string command = nm + " -n -C --defined-only '" + file + "'";
        FILE* output = popen(command.c_str(), "r");
        if (!output) Fail("cannot run " + command);
        for (char line[4096]; fgets(line, sizeof line, output);) {
            unsigned address;
            char type;
            int nameAt;
            // %n stores the offset of the name but does not count as a conversion, so a full match
            // returns 2. Lines without an address, as for undefined symbols, are skipped.
            if (sscanf(line, "%x %c %n", &address, &type, &nameAt) != 2) continue;
            const std::string name(line + nameAt, strcspn(line + nameAt, "\n"));
            // Looked for ahead of the type filter, so that it is found whatever type nm gives it.
            if (name.ends_with("image_base__")) base_ = address;
            // Section symbols start with a dot; several names of one procedure share its address.
            if (!strchr("tTW", type) || name.starts_with('.')) continue;
            // nm -n sorts by address, so names of one address follow each other and the first is
            // kept. The same order is what the binary search in Find relies on.
            if (!procedures_.empty() && procedures_.back().address == address) continue;
            procedures_.push_back({address, Shortened(name)});
        }
        if (pclose(output) != 0 || procedures_.empty()) Fail("no symbols from " + command);
    }

    // Where the image was linked to lie.
    uint32_t Base() const { return base_; }

    // The procedure that starts last at or below `address`.
    const std::string* Find(uint32_t address) const {
        // With procedures at 0x1000 and 0x1040, 0x103f belongs to the first and 0x1040 to the
        // second. An address below the first gives null; one beyond the last still goes to the
        // last, as sizes are not known.
        const auto above = std::ranges::upper_bound(procedures_, address, {}, &Procedure::address);
        return above == procedures_.begin() ? nullptr : &std::prev(above)->name;
    }

private:
    struct Procedure {
        uint32_t address;
        std::string name;
    };

    std::vector<Procedure> procedures_;
    uint32_t base_ = 0;
};

// Half open: `end` is the first address outside. A default region is empty and holds no address,
// which is how a run without a driver line keeps clear of the DLL's symbols.
struct Region {
    uint32_t start = 0, end = 0;
    std::string file;

    bool Holds(uint32_t address) const { return address >= start && address < end; }
};

// What a child printed: its code and the blocks that ran.
struct Run {
    Region driver;
    std::vector<Region> code;                         // of files, and of the system
    std::vector<std::pair<uint32_t, double>> blocks;  // first address, instructions executed
};

Run ReadRun(const std::string& output) {
    Run run;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        unsigned start, end;
        unsigned long long size, times;
        char file[4096];
        // A block of 5 instructions that ran 1000 times counts as 5000 executed instructions.
        if (sscanf(line.c_str(), "block %x %llu %llu", &start, &size, &times) == 3)
            run.blocks.emplace_back(start, double(size) * times);
        else if (sscanf(line.c_str(), "driver %x %x", &start, &end) == 2)
            run.driver = {start, end, ""};
        else if (sscanf(line.c_str(), "code %x %x %4095[^\n]", &start, &end, file) == 3)
            run.code.push_back({start, end, file});
        else
            Fail("a child printed \"" + line + "\"");
    }
    return run;
}

// Executed instructions, by procedure.
using Costs = std::map<std::string, double>;

class Attribution {
public:
    // Keeps a reference and a pointer to the tables, so both must outlive it. `dll` may be null as
    // long as no child reports a loaded driver.
    Attribution(const SymbolTable& bench, const SymbolTable* dll) : bench_(bench), dll_(dll) {}

    Costs operator()(const Run& run) const {
        Costs costs;
        for (const auto& [address, instructions] : run.blocks)
            costs[Procedure(run, address)] += instructions;
        return costs;
    }

private:
    std::string Procedure(const Run& run, uint32_t address) const {
        const auto found = [](const std::string* name, const char* image) {
            return name ? *name : std::string(image) + ", before its first procedure";
        };
        if (run.driver.Holds(address)) {
            if (!dll_) Fail("a child loaded a DLL without symbols");
            // Moves the address from where the DLL was loaded to where it was linked. Loaded at
            // 0x70000000 and linked at 0x10000000, a block at 0x70001234 is looked up as
            // 0x10001234.
            return found(dll_->Find(address - run.driver.start + dll_->Base()), "kestrel.dll");
        }
        for (const Region& region : run.code) {
            if (!region.Holds(address)) continue;
            if (region.file == Self()) return found(bench_.Find(address), "the bench");
            if (!region.file.starts_with('/')) return region.file;  // such as [stack]
            return "[" + std::filesystem::path(region.file).filename().string() + "]";
        }
        // Mappings without a file name are left out of the code map, so code the driver generates
        // in such memory matches no region and ends up here.
        return "generated code";
    }

    const SymbolTable& bench_;
    const SymbolTable* dll_;
};

// With 3 frames of 2000 vertices, `units` is 6000; a procedure that executed 1,000,000
// instructions in the short run and 1,600,000 in the long one costs 100 a vertex.
void PrintCosts(const char* title, const Costs& once, const Costs& twice, double units) {
    std::vector<std::pair<double, std::string>> extra;
    double total = 0;
    for (const auto& [procedure, instructions] : twice) {
        const auto before = once.find(procedure);
        const double cost = (instructions - (before == once.end() ? 0 : before->second)) / units;
        total += cost;
        if (cost != 0) extra.emplace_back(cost, procedure);
    }
    std::ranges::sort(extra, std::greater());
    printf("\n%9.1f  all, %s\n", total, title);
    // Below a tenth of an instruction a unit, a procedure is no longer worth a line.
    size_t shown = 0;
    while (shown < std::min(extra.size(), SHOWN) && std::abs(extra[shown].first) >= 0.05) {
        printf("%9.1f  %s\n", extra[shown].first, extra[shown].second.c_str());
        shown++;
    }
    double rest = 0;
    // Everything not listed is summed here, including any negative differences, which sort last,
    // so the lines add up to the total.
    for (size_t i = shown; i < extra.size(); i++) rest += extra[i].first;
    if (shown < extra.size())
        printf("%9.1f  the other %zu procedures\n", rest, extra.size() - shown);
    fflush(stdout);
}

}  // namespace

void PrintCodeMap() {
    if (const auto image = machine::DriverImage(); !image.empty()) {
        const auto start = reinterpret_cast<uintptr_t>(image.data());
        printf("driver %x %x\n", unsigned(start), unsigned(start + image.size()));
    }
    // The emulator shows what it maps for the program, but not which of it may run.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        unsigned start, end;
        char file[4096];
        // The fields are range, permissions, offset, device, inode and path. A mapping without a
        // path yields only two conversions and is dropped.
        if (sscanf(line.c_str(), "%x-%x %*s %*x %*s %*u %4095[^\n]", &start, &end, file) == 3)
            printf("code %x %x %s\n", start, end, file);
    }
    // Puts these lines into the pipe before the counter prints its own at exit.
    fflush(stdout);
}

void PrintProfile(int index, int frames, std::span<const Build> builds,
                  const std::string& symbols) {
    const Scenario& scenario = Scenarios()[index];
    std::vector<std::unique_ptr<Child>> children;
    // The order matters below: build i has its short run at 2 * i and its long run at 2 * i + 1.
    for (const Build& build : builds)
        for (const int count : {frames, 2 * frames})
            children.push_back(std::make_unique<Child>(
                build, CounterOptions("blocks=on"),
                "--frames " + std::to_string(index) + " " + std::to_string(count) + " --map"));

    const SymbolTable bench("nm", Self());
    std::optional<SymbolTable> dll;
    if (!symbols.empty()) dll.emplace("i686-w64-mingw32-nm", symbols);
    const Attribution attribute(bench, dll ? &*dll : nullptr);

    printf("%s: executed instructions a %s, by procedure\n", scenario.name, scenario.unit);
    for (size_t i = 0; i < builds.size(); i++) {
        const Costs once = attribute(ReadRun(children[2 * i]->Output()));
        const Costs twice = attribute(ReadRun(children[2 * i + 1]->Output()));
        PrintCosts(builds[i].title, once, twice, double(frames) * scenario.unitsPerFrame);
    }
}

}  // namespace bench

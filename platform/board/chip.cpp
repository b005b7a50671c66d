// The chip's command decoder: register writes, and vertex runs assembled into triangles.
#include "board/chip.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <utility>

#include "board/chip_raster.h"
#include "board/chip_registers.h"

namespace machine {

using namespace chip;

namespace {

// A header without data that changes no register, though like any other command it ends the
// current run.
constexpr uint32_t STATE_BLOCK = 0xC0010000;
constexpr uint32_t RESERVED_HEADER_BITS = 0xFF00;
// The count field has 8 bits, so a packet cannot exceed this.
constexpr unsigned MAX_RUN_VERTICES = 255;

// The top byte of a header.
constexpr unsigned REGISTER_WRITE = 0x96;
constexpr unsigned VERTEX_RUN = 0x80;
// Added to VERTEX_RUN: 0x83 continues a strip, 0x84 starts a fan.
constexpr unsigned CONTINUED = 0x01, STRIP = 0x02, FAN = 0x04;

// A format code marks the words that its vertices lack.
constexpr unsigned NO_Z = 0x01, NO_W = 0x02, NO_COLOR = 0x04, NO_FOG = 0x08, NO_ST = 0x30;
// Bits that each valid format has set. They cancel out in WordsPerVertex: 0xC0 gives 10 - 2 = 8
// words, 0xF0 gives 6.
constexpr unsigned ALWAYS_ABSENT = 0xC0;
constexpr unsigned LINE_FORMAT = ALWAYS_ABSENT;
constexpr unsigned POINT_FORMAT = ALWAYS_ABSENT | NO_ST;

constexpr float NUDGE = 1.0f / 1024;  // decides which samples on a quad's very edge are inside

unsigned WordsPerVertex(unsigned format) { return 10 - std::popcount(format); }

// Takes the words in their fixed order and leaves absent ones at zero. Colour is read without a
// test because CheckFormat refuses formats that lack it. The caller must have checked that enough
// words remain.
Vertex ReadVertex(const uint32_t* words, unsigned format) {
    const auto real = [&] { return std::bit_cast<float>(*words++); };
    Vertex vertex{};
    vertex.x = real();
    vertex.y = real();
    if (!(format & NO_Z)) vertex.z = real();
    if (!(format & NO_W)) vertex.w = real();
    vertex.color = *words++;
    if (!(format & NO_FOG)) vertex.fog = *words++ >> 24;
    if (!(format & NO_ST)) {
        vertex.s = real();
        vertex.t = real();
    }
    return vertex;
}

// A real strip never has this shape: its two triangles would be wound apart.
bool IsSquareInPerimeterOrder(std::span<const Vertex> v) {
    // For example (0,0), (4,0), (4,4), (0,4): around the edge, with equal width and height.
    return v[0].y == v[1].y && v[1].x == v[2].x && v[2].y == v[3].y && v[3].x == v[0].x &&
           v[1].x > v[0].x && v[1].x - v[0].x == v[3].y - v[0].y;
}

// A point covers its left and top edges, and not the other two.
void ArrangePoint(std::span<Vertex> corners) {
    // Turns perimeter order into strip order, so that the two triangles fill the square. The shift
    // up and left then brings samples on the left and top edges inside and puts those on the other
    // two outside.
    std::swap(corners[2], corners[3]);
    for (Vertex& corner : corners) {
        corner.x -= NUDGE;
        corner.y -= NUDGE;
    }
}

// A line covers the edge at which it starts, and not the one at which it ends.
void ArrangeLine(std::span<Vertex> corners) {
    // Corners 0 and 2 form the starting edge; if they share an x, the line runs along x. The shift
    // goes towards the start: from x = 2 to 10 it is -1/1024, in the other direction +1/1024.
    float Vertex::*major = corners[0].x == corners[2].x ? &Vertex::x : &Vertex::y;
    const float back = std::copysign(NUDGE, corners[0].*major - corners[1].*major);
    for (Vertex& corner : corners) corner.*major += back;
}

}  // namespace

// Does not return, so code after a failed check can rely on what was checked.
void Command::Reject(const char* reason) const {
    std::fprintf(stderr, "Kestrel chip: word %zu (0x%08X): %s\n", position, header, reason);
    std::abort();
}

// Walks a buffer packet by packet; each is either a register write or a run of vertices drawn with
// the registers as they stand. Registers and palette outlive a buffer, whereas an unfinished strip
// or fan does not.
class Chip::Decoder {
public:
    explicit Decoder(ChipBus& bus) : bus_(bus) { Scramble(); }

    void Execute(std::span<const uint32_t> words) {
        run_.reset();
        for (size_t position = 0; position < words.size();) {
            command_ = {position, words[position]};
            position += 1 + ExecuteCommand(words.subspan(position + 1));
        }
    }

    void Scramble() {
        // std::ref makes both calls advance the same generator. Copies would give the palette the
        // registers' numbers and repeat them at each call.
        std::ranges::generate(registers_.words, std::ref(noise_));
        std::ranges::generate(palette_.entries, std::ref(noise_));
        palette_.loadPending = false;
    }

private:
    // What the next packet needs to continue a strip or fan.
    struct Run {
        unsigned shape, format;
        Vertex older, newer;  // `older` is a fan's centre
    };

    // Returns the number of data words taken.
    size_t ExecuteCommand(std::span<const uint32_t> rest) {
        // Takes the run away before anything else, so any packet in between ends it; DrawRun puts
        // it back for strips and fans.
        const std::optional<Run> previous = std::exchange(run_, std::nullopt);
        const uint32_t header = command_.header;
        if (header == STATE_BLOCK) return 0;

        // 0x830400C0, for example, is kind 0x83, count 4 and format 0xC0: four more strip vertices
        // of 8 words, 32 data words in all.
        const unsigned kind = header >> 24, count = header >> 16 & 0xFF, low = header & 0xFF;
        const unsigned flags = kind & (CONTINUED | STRIP | FAN);
        const bool write = kind == REGISTER_WRITE;
        if (header & RESERVED_HEADER_BITS || !(write || kind - flags == VERTEX_RUN))
            command_.Reject("unknown header");
        if (!write) CheckFormat(low);

        const size_t size = write ? count : count * WordsPerVertex(low);
        // DrawRun gets a bare pointer, so this is the check that keeps its reads within the
        // buffer.
        if (size > rest.size()) command_.Reject("the packet runs past the end of the buffer");
        if (write)
            WriteRegisters(low, rest.first(size));
        else
            DrawRun(flags, low, count, rest.data(), previous);
        return size;
    }

    void WriteRegisters(unsigned first, std::span<const uint32_t> values) {
        if (values.empty() || first + values.size() > REGISTER_COUNT)
            command_.Reject("no such registers");
        std::ranges::copy(values, registers_.words.begin() + first);
        // The unsigned difference wraps for registers below `first`, so one comparison tells
        // whether the load register was among those written. Writing zero to it starts no load.
        if (LOAD_PALETTE.index - first < values.size() && registers_[LOAD_PALETTE])
            palette_.loadPending = true;
    }

    void CheckFormat(unsigned format) const {
        // Colour must be present, and s and t must be both present or both absent.
        if ((format & (ALWAYS_ABSENT | NO_COLOR)) != ALWAYS_ABSENT ||
            std::has_single_bit(format & NO_ST))
            command_.Reject("unknown vertex format");

        // Judged by the current registers, so state has to be written before the vertices that
        // depend on it. Fog takes its own word or z, depending on FOG_PER_VERTEX.
        unsigned needed = 0;
        if (registers_[DEPTH_ON]) needed |= NO_Z;
        if (registers_[TEXTURE_ON]) needed |= NO_W | NO_ST;
        if (registers_[FOG_ON]) needed |= registers_[FOG_PER_VERTEX] ? NO_FOG : NO_Z;
        if (format & needed) command_.Reject("the vertices lack a word that the registers ask for");
    }

    void DrawRun(unsigned flags, unsigned format, unsigned count, const uint32_t* words,
                 const std::optional<Run>& previous) {
        const unsigned shape = flags & (STRIP | FAN);
        const bool continued = flags & CONTINUED;
        if (shape == (STRIP | FAN)) command_.Reject("both a strip and a fan");
        if (continued && !(previous && previous->shape == shape && previous->format == format))
            command_.Reject("no strip or fan to continue");
        // Separate triangles need a nonzero multiple of three. A new strip or fan needs two
        // vertices, which draw nothing yet; a continued one can do with a single vertex.
        if (shape ? count < (continued ? 1 : 2) : count == 0 || count % 3)
            command_.Reject("the vertex count makes no whole triangles");

        const std::span<Vertex> vertices(vertices_.data(), count);
        for (unsigned i = 0; i < count; ++i)
            vertices[i] = ReadVertex(words + i * WordsPerVertex(format), format);

        // Points and lines arrive as four-vertex strips and are recognised by format and state.
        // The texture test leaves textured quads of the same format unshifted.
        if (flags == STRIP && count == 4) {
            if (format == POINT_FORMAT && IsSquareInPerimeterOrder(vertices))
                ArrangePoint(vertices);
            else if (format == LINE_FORMAT && !registers_[TEXTURE_ON])
                ArrangeLine(vertices);
        }

        Rasterizer rasterizer(registers_, palette_, bus_, command_);
        if (!shape) {
            for (unsigned i = 0; i < count; i += 3)
                rasterizer.DrawTriangle(vertices[i], vertices[i + 1], vertices[i + 2]);
            return;
        }
        Run run = continued ? *previous : Run{shape, format, vertices[0], vertices[1]};
        // From vertices 0 to 3 a strip draws (0,1,2) and (1,2,3), a fan (0,1,2) and (0,2,3). A new
        // run has already consumed its first two vertices; a continued one uses all of its own.
        for (const Vertex& vertex : vertices.subspan(continued ? 0 : 2)) {
            rasterizer.DrawTriangle(run.older, run.newer, vertex);
            if (shape == STRIP) run.older = run.newer;
            run.newer = vertex;
        }
        run_ = run;
    }

    ChipBus& bus_;
    std::mt19937 noise_;
    Registers registers_;
    Palette palette_;
    Command command_{};
    std::optional<Run> run_;
    std::array<Vertex, MAX_RUN_VERTICES> vertices_;
};

Chip::Chip(ChipBus& bus) : decoder_(std::make_unique<Decoder>(bus)) {}
// Defined here because the unique_ptr needs the complete Decoder to destroy it, and the header
// just declares that class.
Chip::~Chip() = default;
void Chip::Execute(std::span<const uint32_t> words) { decoder_->Execute(words); }
void Chip::LoseState() { decoder_->Scramble(); }

}  // namespace machine

// The encoder against the GNU assembler: the same instruction, written by each, must disassemble to
// the same text. (The bytes may differ where x86 has two encodings for one instruction.)
#include "vertexgen/encoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "vertexgen/assembler.h"

namespace kestrel::x86 {
namespace {

using Emitter = std::function<void(Assembler&)>;
using Mnemonic = void (Assembler::*)(const Operand&, const Operand&);
using Bytes = std::vector<uint8_t>;

// One instruction or short sequence, given twice: as Intel syntax for the GNU assembler, and as
// calls on the Assembler under test.
struct Case {
    std::string text;
    Emitter emit;
};

// A test first collects cases, then calls ExpectAgreement, which encodes and compares them in one
// run of the external tools.
class Encoder : public testing::Test {
protected:
    // Runs emit on a buffer of its own and returns just the bytes written. On the way it notes the
    // type of each instruction node, from which the first test learns whether each type had a
    // case.
    Bytes Encode(const Emitter& emit) {
        Bytes code(SLOT_BYTES);
        Assembler a(*pool, code);
        emit(a);
        EXPECT_TRUE(a.ok());
        code.resize(a.position() - code.data());
        for (unsigned i = 0; i < pool->used; ++i)
            if (pool->nodes[i].kind == NodeKind::Instruction) seen.insert(pool->nodes[i].insn.type);
        return code;
    }

    // The operands are captured by value, because the emitter runs in ExpectAgreement, long after
    // the caller's loop variables are gone.
    void Add(std::string text, Mnemonic mnemonic, Operand to = {}, Operand from = {}) {
        cases.push_back({text, [=](Assembler& a) { (a.*mnemonic)(to, from); }});
    }

    // Each case has a section of its own, so that jump targets are comparable.
    void ExpectAgreement() {
        std::string ours, theirs;
        for (size_t i = 0; i < cases.size(); ++i) {
            const std::string section = ".section .text." + std::to_string(i) + ",\"ax\"\n";
            theirs += section + cases[i].text + "\n";
            ours += section;
            for (uint8_t byte : Encode(cases[i].emit))
                ours += ".byte " + std::to_string(byte) + "\n";
        }
        // Our bytes go in as .byte lines and pass through the same assembler and disassembler as
        // the text, so a difference in the listing can come from the bytes alone.
        const auto expected = Disassemble(theirs), actual = Disassemble(ours);
        // Entry i of each listing is taken for case i, so the counts must match before the loop
        // below may index them.
        ASSERT_EQ(expected.size(), cases.size());
        ASSERT_EQ(actual.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(actual[i], expected[i]) << cases[i].text;
    }

    void AddIntegerCases();
    void AddJumpCases();
    void AddX87Cases();
    void AddMmxCases();

    // Room for the longest sequence encoded here, 128 nops and a near conditional jump of 6 bytes.
    static constexpr size_t SLOT_BYTES = 512;
    std::unique_ptr<CodeNodePool> pool = std::make_unique<CodeNodePool>();
    std::vector<Case> cases;
    std::set<InsnType> seen;

private:
    // The instructions of each section, without addresses or symbols.
    static std::vector<std::string> Disassemble(const std::string& source) {
        // The process id keeps test processes that run at the same time from overwriting each
        // other's files.
        const std::string stem = testing::TempDir() + "encoder" + std::to_string(getpid());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the assembler opens it.
        std::ofstream(stem + ".s") << ".intel_syntax noprefix\n" << source;
        // The C locale keeps the heading that is searched for below in English. The z option makes
        // objdump list runs of zero bytes, which it would otherwise skip.
        const std::string command = "as --32 -o '" + stem + ".o' '" + stem + ".s' && LC_ALL=C " +
                                    "objdump -dz -M intel --no-show-raw-insn '" + stem + ".o'";
        std::vector<std::string> sections;
        FILE* listing = popen(command.c_str(), "r");
        for (char buffer[256]; listing && fgets(buffer, sizeof buffer, listing);) {
            const std::string line = buffer;
            if (line.starts_with("Disassembly of")) sections.emplace_back();
            // An instruction's line has its address, a colon, a tab and then the text. The copy
            // starts after the tab and stops at a symbol or the line's end, so "   0:", a tab and
            // "nop" give "nop;". The numeric target of a jump stays in the text.
            if (const size_t tab = line.find(":\t"); tab != line.npos)
                sections.back() += line.substr(tab + 2, line.find_first_of("<\n") - tab - 2) + ";";
        }
        // pclose waits for the pipeline and returns its status, which is nonzero if either tool
        // failed. The files are removed after that, when nobody reads them any more.
        EXPECT_TRUE(listing && pclose(listing) == 0) << command;
        std::filesystem::remove(stem + ".s");
        std::filesystem::remove(stem + ".o");
        return sections;
    }
};

struct Named {
    std::string name;
    Mnemonic mnemonic;
};
// Makes the assembler text and the method from one word. Names that are C++ operators, such as
// and, cannot be method names, so those pairs are written out where they are used.
#define NAMED(mnemonic) \
    Named { #mnemonic, &Assembler::mnemonic }

// The operand has no width of its own: the method or the other operand decides it. The assembler
// text must state it, hence the four strings for one address.
const Memory FIELD = At(esi, 20);
const std::string BYTE_FIELD = "byte ptr [esi+20]", WORD_FIELD = "word ptr [esi+20]",
                  DWORD_FIELD = "dword ptr [esi+20]", QWORD_FIELD = "qword ptr [esi+20]";

// A nop is one byte, so count is also the distance in bytes that a jump has to cross.
void Nops(Assembler& a, int count) {
    while (count--) a.nop();
}

void Encoder::AddIntegerCases() {
    for (const auto& [name, op] : {NAMED(mov), NAMED(cmp), NAMED(add), NAMED(adc), NAMED(sub),
                                   NAMED(sbb), NAMED(test), Named{"and", &Assembler::and_},
                                   Named{"or", &Assembler::or_}, Named{"xor", &Assembler::xor_}}) {
        // 100 and -128 fit a sign-extended byte, while -129 and 200 just miss it. Were 200 written
        // as one byte, the processor would read it as -56.
        for (int value : {100, -128, -129, 200, 0x1FFF0000}) {
            Add(name + " edi," + std::to_string(value), op, edi, value);
            Add(name + " " + DWORD_FIELD + "," + std::to_string(value), op, FIELD, value);
        }
        Add(name + " dh,100", op, dh, 100);
        Add(name + " ebp,ecx", op, ebp, ecx);
        Add(name + " bl,ah", op, bl, ah);
        Add(name + " edx," + DWORD_FIELD, op, edx, FIELD);
        Add(name + " " + DWORD_FIELD + ",edx", op, FIELD, edx);
        Add(name + " ch," + BYTE_FIELD, op, ch, FIELD);
        Add(name + " " + BYTE_FIELD + ",ch", op, FIELD, ch);
    }
    for (const auto& [name, op] : {NAMED(push), NAMED(pop), NAMED(inc), NAMED(dec), NAMED(idiv),
                                   NAMED(call), Named{"jmp", &Assembler::jmpIndirect}}) {
        Add(name + " ebx", op, ebx);
        Add(name + " " + DWORD_FIELD, op, FIELD);
    }
    for (const auto& [name, op] : {NAMED(rol), NAMED(ror), NAMED(shl), NAMED(shr), NAMED(sar)})
        Add(name + " esi,31", op, esi, 31);
    for (const auto& [name, op] : {NAMED(ret), NAMED(int3), NAMED(fwait), NAMED(movsd), NAMED(nop),
                                   NAMED(rdtsc), NAMED(emms)})
        Add(name, op);
    Add("movsx ebx," + BYTE_FIELD, &Assembler::movsxByte, ebx, FIELD);
    Add("movzx ebx,cl", &Assembler::movzxByte, ebx, cl);
    Add("movsx ebx," + WORD_FIELD, &Assembler::movsxWord, ebx, FIELD);
    Add("movzx ebx," + WORD_FIELD, &Assembler::movzxWord, ebx, FIELD);
    Add("lea ebx,[esi+20]", &Assembler::lea, ebx, FIELD);
    Add("push 70000", &Assembler::push, 70000);
    // 264 is 0x108, so both bytes of the 16-bit field are nonzero and a swapped or lost one shows.
    Add("ret 264", &Assembler::retImm, 264);
    Add("imul edi,160", &Assembler::imul, edi, 160);
    Add("imul edi,ecx", &Assembler::imul, edi, ecx);
    Add("imul edi," + DWORD_FIELD, &Assembler::imul, edi, FIELD);
    Add("bswap ebx", &Assembler::bswap, ebx);
    // The prefix must stand directly before the string instruction, so the call to empty between
    // them may not add a byte.
    cases.push_back({"rep movsd", [](Assembler& a) { a.rep(), a.empty(), a.movsd(); }});
    cases.push_back({"movsw", [](Assembler& a) { a.operandSize(), a.movsd(); }});
}

void Encoder::AddJumpCases() {
    for (const auto& [name, op] :
         {NAMED(ja), NAMED(jae), NAMED(jb), NAMED(jbe), NAMED(jge), NAMED(jl), NAMED(jle),
          NAMED(jg), NAMED(je), NAMED(jne), NAMED(jo), NAMED(jno), NAMED(js), NAMED(jns),
          NAMED(jmp), NAMED(call)}) {
        const auto backward = [op](int gap, Assembler& a) {
            const Label target = a.Here();
            Nops(a, gap);
            (a.*op)(target, {});
        };
        // Two jumps wait for the same label, so Bind has to patch both, each with its own
        // distance.
        const auto twiceForward = [op](bool isLong, Assembler& a) {
            const Label target = isLong ? a.LongLabel() : a.ShortLabel();
            (a.*op)(target, {});
            (a.*op)(target, {});
            Nops(a, 3);
            a.Bind(target);
        };
        // The two sides of the limit. A short jump is 2 bytes long, so from a gap of 126 it goes
        // back 128, the most that a signed byte holds; 127 would need 129.
        for (int gap : {126, 127})
            cases.push_back({"1: .fill " + std::to_string(gap) + ",1,0x90; " + name + " 1b",
                             std::bind_front(backward, gap)});
        for (bool isLong : {false, true}) {
            // Jump lengths move the target's address, which the listing shows, so the GNU
            // assembler must be told to use the near form wherever ours does. Two short jumps and
            // three nops put the target at 7; two near jmps put it at 13. A call has no short form
            // and needs no hint.
            const bool near = name != "call" && (isLong || name == "jmp");
            const std::string jump = (near ? "{disp32} " : "") + name + " 1f; ";
            cases.push_back(
                {jump + jump + "nop; nop; nop; 1:", std::bind_front(twiceForward, isLong)});
        }
    }
}

void Encoder::AddX87Cases() {
    for (const auto& [name, op] : {NAMED(fld), NAMED(fst), NAMED(fstp), NAMED(fmul), NAMED(fadd),
                                   NAMED(fsub), NAMED(fdivr), NAMED(fdiv)}) {
        Add(name + " " + DWORD_FIELD, op, FIELD);
        Add(name + " st(5)", op, st(5));
    }
    for (const auto& [name, op] : {Named{"fld", &Assembler::fldQword},
                                   {"fstp", &Assembler::fstpQword},
                                   {"fadd", &Assembler::faddQword}}) {
        Add(name + " " + QWORD_FIELD, op, FIELD);
        // With a register operand there is no memory width, so the qword methods must give the
        // same instruction as the plain ones.
        Add(name + " st(5)", op, st(5));
    }
    for (const auto& [name, op] : {NAMED(fild), NAMED(fistp), NAMED(fist)})
        Add(name + " " + DWORD_FIELD, op, FIELD);
    for (const auto& [name, op] : {NAMED(fmulp), NAMED(faddp), NAMED(fsubp), NAMED(fsubrp)})
        Add(name + " st(3),st", op, st(3));
    for (const auto& [name, op] : {NAMED(fldpi), NAMED(fabs), NAMED(fchs)}) Add(name, op);
    for (const auto& [name, op] : {NAMED(fldcw), NAMED(fnstcw)})
        Add(name + " " + WORD_FIELD, op, FIELD);
    Add("fild " + QWORD_FIELD, &Assembler::fildQword, FIELD);
    Add("fistp " + QWORD_FIELD, &Assembler::fistpQword, FIELD);
    Add("fxch st(7)", &Assembler::fxch, st(7));
}

void Encoder::AddMmxCases() {
    const auto addBothForms = [this](const Named& insn) {
        Add(insn.name + " mm2,mm5", insn.mnemonic, mm(2), mm(5));
        Add(insn.name + " mm7,[esi+20]", insn.mnemonic, mm(7), FIELD);
    };
    for (const Named& insn :
         {NAMED(packssdw),  NAMED(packsswb),  NAMED(packuswb),  NAMED(punpckhbw), NAMED(punpckhdq),
          NAMED(punpckhwd), NAMED(punpcklbw), NAMED(punpckldq), NAMED(punpcklwd), NAMED(paddb),
          NAMED(paddd),     NAMED(paddsb),    NAMED(paddsw),    NAMED(paddusb),   NAMED(paddusw),
          NAMED(paddw),     NAMED(pand),      NAMED(pandn),     NAMED(pcmpeqb),   NAMED(pcmpeqd),
          NAMED(pcmpeqw),   NAMED(pcmpgtb),   NAMED(pcmpgtw),   NAMED(pcmpgtd),   NAMED(pmaddwd),
          NAMED(pmulhw),    NAMED(pmullw),    NAMED(psubb),     NAMED(psubw),     NAMED(psubd),
          NAMED(psubsb),    NAMED(psubsw),    NAMED(psubusb),   NAMED(psubusw),   NAMED(por),
          NAMED(pxor),      NAMED(movq)})
        addBothForms(insn);
    for (const Named& insn : {NAMED(pslld), NAMED(psllq), NAMED(psllw), NAMED(psrad), NAMED(psraw),
                              NAMED(psrld), NAMED(psrlq), NAMED(psrlw)}) {
        addBothForms(insn);
        // A shift by a constant has another opcode than a shift by a register or memory, so it
        // needs a third case.
        Add(insn.name + " mm3,9", insn.mnemonic, mm(3), 9);
    }
    Add("movq [esi+20],mm6", &Assembler::movq, FIELD, mm(6));
    Add("movd mm1,ebx", &Assembler::movd, mm(1), ebx);
    Add("movd ebx,mm1", &Assembler::movd, ebx, mm(1));
    Add("movd mm1,[esi+20]", &Assembler::movd, mm(1), FIELD);
    Add("movd [esi+20],mm1", &Assembler::movd, FIELD, mm(1));
}

TEST_F(Encoder, EveryInstructionTypeAgreesWithTheGnuAssembler) {
    AddIntegerCases();
    AddJumpCases();
    AddX87Cases();
    AddMmxCases();
    ExpectAgreement();
    // Fails when an instruction type is added without a case in the lists above.
    EXPECT_EQ(seen.size(), INSN_TYPE_COUNT);
}

TEST_F(Encoder, EveryAddressingFormAgreesWithTheGnuAssembler) {
    const std::string names[] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
    const auto add = [this](const std::string& registers, Memory memory) {
        // The cast prints a displacement held as unsigned with its sign, so -129 gives "eax+-129",
        // which the assembler accepts.
        Add("mov ebx,[" + registers + std::to_string(int(memory.displacement)) + "]",
            &Assembler::mov, ebx, memory);
    };
    // These lie on both sides of the limits of an 8-bit displacement. Each is tried in 21 forms:
    // alone, with four scaled indexes, and with eight bases with and without an index, 168 cases
    // in all.
    for (uint32_t displacement : {0, 24, 127, 128, -127, -128, -129, 0x12345678}) {
        add("", {{}, displacement});
        for (unsigned scale : {1, 2, 4, 8})
            add("ecx*" + std::to_string(scale) + "+", {{}, displacement, ecx, scale});
        // Going through all eight bases meets the two exceptions of x86: esp as a base needs a SIB
        // byte, and ebp has no form without a displacement, so a zero must be written out.
        for (unsigned base = 0; base < REGISTERS_PER_KIND; ++base) {
            add(names[base] + "+", {Dword(base), displacement});
            add(names[base] + "+ebp*4+", {Dword(base), displacement, ebp, 4});
        }
    }
    ExpectAgreement();
}

TEST_F(Encoder, TakesTheShortFormsWhereTheyFit) {
    const auto size = [this](Mnemonic op, Operand to, Operand from) {
        return Encode([&](Assembler& a) { (a.*op)(to, from); }).size();
    };
    EXPECT_EQ(size(&Assembler::mov, eax, At(ebx)), 2u);
    EXPECT_EQ(size(&Assembler::mov, eax, At(ebx, 127)), 3u);
    EXPECT_EQ(size(&Assembler::mov, eax, At(esp, 24)), 4u);
    EXPECT_EQ(size(&Assembler::cmp, ebx, 100), 3u);
    // A shift by 0 changes nothing, so no bytes are emitted for it.
    EXPECT_EQ(size(&Assembler::shl, ebx, 0), 0u);
    EXPECT_EQ(size(&Assembler::mov, At(ebx), At(ecx)), 0u);
    EXPECT_EQ(size(&Assembler::add, At(ebx, 128)[ecx], 1), size_t(MAX_INSN_BYTES));
}

// The expected bytes follow the x86 encodings: a short jump is its opcode and rel8, a near one
// 0F 80+cc or E9 and rel32, each counted from the end of the jump; a jump is short only when the
// target lies less than 127 bytes from its start.
TEST_F(Encoder, ChoosesShortOrNearJumpsByTheBytesThatTheyCross) {
    // The offsets count from the jump's end. Back over 127 nops, je is 6 bytes and stores -133,
    // which is 7B FF FF FF; jmp is 5 bytes and stores -132, which is 7C FF FF FF.
    const struct {
        int gap;  // bytes between the jump's start and its target
        bool backward, longLabel;
        Bytes je, jmp;
    } cases[] = {
        {126, true, false, {0x74, 0x80}, {0xEB, 0x80}},
        {127, true, false, {0x0F, 0x84, 0x7B, 0xFF, 0xFF, 0xFF}, {0xE9, 0x7C, 0xFF, 0xFF, 0xFF}},
        {128, true, false, {0x0F, 0x84, 0x7A, 0xFF, 0xFF, 0xFF}, {0xE9, 0x7B, 0xFF, 0xFF, 0xFF}},
        // Forward, the label decides; a jmp to a label not yet bound is always near.
        {127, false, false, {0x74, 0x7F}, {0xE9, 0x7F, 0x00, 0x00, 0x00}},
        {127, false, true, {0x0F, 0x84, 0x7F, 0x00, 0x00, 0x00}, {0xE9, 0x7F, 0x00, 0x00, 0x00}},
        {128, false, true, {0x0F, 0x84, 0x80, 0x00, 0x00, 0x00}, {0xE9, 0x80, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        for (const auto& [op, expected] :
             {std::pair{&Assembler::je, c.je}, {&Assembler::jmp, c.jmp}}) {
            const Bytes code = Encode([&](Assembler& a) {
                if (c.backward) {
                    const Label target = a.Here();
                    Nops(a, c.gap);
                    (a.*op)(target, {});
                } else {
                    const Label target = c.longLabel ? a.LongLabel() : a.ShortLabel();
                    (a.*op)(target, {});
                    // Going forward, the nops lie between the jump's end and the target, so the
                    // stored offset equals gap: 127 gives 7F.
                    Nops(a, c.gap);
                    a.Bind(target);
                }
            });
            // Going back, the jump is whatever follows the nops, so surplus bytes would fail the
            // comparison too. Going forward it stands first, and its expected length cuts off the
            // nops.
            const Bytes jump = c.backward ? Bytes(code.begin() + c.gap, code.end())
                                          : Bytes(code.begin(), code.begin() + expected.size());
            EXPECT_EQ(jump, expected) << (c.backward ? "back " : "forward ") << c.gap
                                      << (op == &Assembler::je ? " je" : " jmp");
        }
    }
}

// mov eax with a memory source is 8B and a ModRM byte (mod 01 for disp8, 10 for disp32), a SIB byte
// after r/m 100, then the displacement. One byte serves magnitudes below 128.
TEST_F(Encoder, ChoosesEightOrThirtyTwoBitDisplacementsAtTheirBounds) {
    const struct {
        // -128 takes four bytes although x86 could hold it in one, because the encoder's rule goes
        // by magnitude and 128 is not below 128.
        int32_t displacement;
        Bytes field;  // the displacement as written
    } cases[] = {
        {-129, {0x7F, 0xFF, 0xFF, 0xFF}},
        {-128, {0x80, 0xFF, 0xFF, 0xFF}},
        {127, {0x7F}},
        {128, {0x80, 0x00, 0x00, 0x00}},
    };
    const struct {
        const char* form;
        Memory memory;
        uint8_t rm;
        std::optional<uint8_t> sib;
    } forms[] = {
        {"[ebx+d]", At(ebx), 0x03, {}},
        {"[esp+d]", At(esp), 0x04, 0x24},
        {"[ebx+ecx*4+d]", At(ebx)[ecx], 0x04, 0x8B},
    };
    for (const auto& [displacement, field] : cases) {
        for (const auto& [form, memory, rm, sib] : forms) {
            // The field's length implies the mod bits. The register bits of eax are 0, so mod and
            // r/m make up the whole byte: [ebx+127] is 8B 43 7F.
            const uint8_t mod = field.size() == 1 ? 0x40 : 0x80;
            Bytes expected = {0x8B, uint8_t(mod | rm)};
            if (sib) expected.push_back(*sib);
            expected.insert(expected.end(), field.begin(), field.end());
            EXPECT_EQ(Encode([&](Assembler& a) { a.mov(eax, memory.Plus(displacement)); }),
                      expected)
                << form << " with " << displacement;
        }
    }
}

TEST_F(Encoder, StopsAtTheEndOfTheBuffer) {
    constexpr size_t ROOM = 64;
    Bytes memory(2 * ROOM, 0);
    // The assembler is told of the first half of the memory only. The second half stays zero
    // unless something is written past the end.
    Assembler a(*pool, {memory.data(), ROOM});
    const Label end = a.LongLabel();
    for (int i = 0; i < 20; ++i) a.mov(At(ebx, 128)[ecx], -1), a.jne(end);
    // Binding after the overflow matters: the jumps that did not fit must not be patched beyond
    // the buffer.
    a.Bind(end);
    EXPECT_FALSE(a.ok());
    EXPECT_EQ(Bytes(memory.begin() + ROOM, memory.end()), Bytes(ROOM, 0));
}

TEST_F(Encoder, StopsWhenTheNodesRunOutAndRecoversInTheNextGeneration) {
    // Large enough for a full pool of the longest instructions, so that the nodes run out and not
    // the bytes.
    Bytes memory(NODE_POOL_SIZE * MAX_INSN_BYTES);
    for (int phase = 0; phase < 7; ++phase) {  // so that each kind of node is the one too many
        // The pool was used up by the phase before, so the first check of ok shows that a new
        // Assembler starts with fresh nodes.
        Assembler a(*pool, memory);
        Nops(a, phase);
        EXPECT_TRUE(a.ok());
        for (unsigned i = 0; i < NODE_POOL_SIZE / 4; ++i) {
            const Label next = a.ShortLabel();
            a.je(next);
            a.add(FIELD, 1);
            a.Bind(next);
        }
        EXPECT_FALSE(a.ok());
        EXPECT_EQ(pool->used, NODE_POOL_SIZE);
    }
}

TEST_F(Encoder, ReportsAShortJumpThatCannotReach) {
    Bytes memory(SLOT_BYTES);
    // 127 is the farthest that a signed byte reaches forward. The distance is unknown until Bind,
    // so an overrun can be reported no earlier than that.
    for (int gap : {127, 128}) {
        Assembler a(*pool, memory);
        const Label target = a.ShortLabel();
        a.je(target);
        Nops(a, gap);
        a.Bind(target);
        EXPECT_EQ(a.ok(), gap == 127);
    }
}

}  // namespace
}  // namespace kestrel::x86

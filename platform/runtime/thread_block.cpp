#include "runtime/thread_block.h"

#include <asm/ldt.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <set>

#include "common/machine_state.h"

namespace machine {
namespace {

constexpr int WRITE_DESCRIPTOR = 0x11;
constexpr unsigned LOCAL_USER_SELECTOR = 0x7;
constexpr unsigned SELF_POINTER = 0x18;

// Each thread takes a descriptor of its own in the local table. The thread-area descriptors will
// not do: under the emulator all threads share them.
class ThreadBlock {
public:
    ThreadBlock() {
        MachineLock lock;
        while (!Taken().insert(descriptor_).second) descriptor_++;
        words_[SELF_POINTER / sizeof(void*)] = words_;

        user_desc segment{};
        segment.entry_number = descriptor_;
        segment.base_addr = reinterpret_cast<uintptr_t>(words_);
        segment.limit = sizeof words_ - 1;
        segment.seg_32bit = segment.useable = 1;
        if (syscall(SYS_modify_ldt, WRITE_DESCRIPTOR, &segment, sizeof segment))
            Stop("cannot make a segment for the thread's block");
        asm volatile("movw %w0, %%fs" : : "r"(descriptor_ << 3 | LOCAL_USER_SELECTOR) : "memory");
    }

    void Retire() const {
        MachineLock lock;
        Taken().erase(descriptor_);
    }

private:
    struct Descriptors : std::set<unsigned> {};
    static Descriptors& Taken() { return The<Descriptors>(); }

    unsigned descriptor_ = 0;
    void* words_[1024] = {};
};

}  // namespace

void EnsureThreadBlock() {
    // The block itself has no destructor: the main thread needs it for the process's detach call.
    thread_local ThreadBlock block;
    thread_local const struct Retirement {
        ~Retirement() { block.Retire(); }
    } retirement;
}

}  // namespace machine

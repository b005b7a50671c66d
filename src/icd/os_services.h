// The system's services as the driver uses them: zero-filled memory, and the registry's switches.
#pragma once

#include "core/os_interface.h"

namespace kestrel {

void* AllocateBlock(size_t bytes);
void* AllocateBlockArray(size_t count, size_t size);
void* ReallocateBlock(void* block, size_t bytes);
void FreeBlock(void* block);

template <class T>
T* AllocateRecord() {
    return static_cast<T*>(AllocateBlock(sizeof(T)));
}

// The record for a new context; `handle` is null for the no-context context.
OsInterface OsInterfaceFor(ContextHandle* handle);

// The OPTION_ bits of GLContext::chipOptions, read afresh.
uint32_t ReadDriverOptions();

}  // namespace kestrel

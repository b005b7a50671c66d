// The thread environment block, which Windows code reaches through FS. Linux itself uses GS.
#pragma once

namespace machine {

// Gives the calling thread a zeroed block of its own, unless it has one.
void EnsureThreadBlock();

}  // namespace machine

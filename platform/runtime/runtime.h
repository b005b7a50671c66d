// What the kernel tells the GL runtime about threads.
#pragma once

namespace machine {

// On the creating thread: loads the driver, which thus hears of every thread that is to come.
void BeforeThreadCreation();
void OnThreadStart();
void OnThreadEnd();

}  // namespace machine

// What the kernel tells the GL runtime about threads.
#pragma once

namespace machine {

// On the creating thread: loads the driver, which thus hears of every thread that is to come.
void BeforeThreadCreation();
void OnThreadStart();
void OnThreadEnd();

// The ending thread's binding ends with it, whether or not the driver released the context.
void ForgetThreadBinding();

}  // namespace machine

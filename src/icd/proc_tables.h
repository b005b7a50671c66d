// The procedure tables that the GL runtime dispatches through, and the extensions by name.
#pragma once

#include <windows.h>

#include "icd/icd.h"

namespace kestrel {

// Gives a context fresh tables. InstallCompileTable then resumes a list that it was compiling.
void InstallImmediateTable(GLContext& ctx);
void InstallCompileTable(GLContext& ctx);

// These act on the calling thread's context.
void InstallNoContextTable();
const ProcTable* CurrentProcTable();
PROC LookupExtensionProc(const char* name);

}  // namespace kestrel

// For harnesses of the plug-in side: a browser function table whose memory calls are
// malloc and free, installed once; the object layer's four product hooks are in
// fuzz_browser.cpp (link quelix_fuzz_browser).
#pragma once

namespace fuzzing {

// Hands the module a browser table of version 0.9 that allocates with malloc.
void InstallBrowser();

}  // namespace fuzzing

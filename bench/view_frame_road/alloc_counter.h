// Calls of operator new in this program, so a benchmark can show what a warmed-up loop allocates.
#pragma once

extern long g_nNewCalls;

// A program of no cases: it only carries the test programs' precompiled GoogleTest headers.

#pragma once

// A test program that links CountingAllocator.cpp counts every operator new it makes, so that a
// test can say that a stretch of code allocates nothing.

// How many times operator new (any form) has been called so far in this program.
long AllocationsSoFar();

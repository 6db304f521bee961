#pragma once

// Whether this processor can run AVX2 code and the operating system saves its registers.
bool ProcessorHasAvx2();

#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// What must hold, checked in every build: a broken expectation is a finding, so
// it aborts with the expression and the input's place in the target.
#define FUZZ_ASSERT(cond)                                                                          \
    do {                                                                                           \
        if (!(cond))                                                                               \
            fuzzFailed(#cond, __FILE__, __LINE__);                                                 \
    } while (false)

[[noreturn]] void fuzzFailed(const char* what, const char* file, int line);

// The input as the program receives outside text: bytes decoded as UTF-8.
QString fuzzText(const std::uint8_t* data, std::size_t size);

// A throw-away program folder for targets that go through the real files; made once
// per process (in /dev/shm when it exists, so that the disk is spared).
const QString& fuzzFolder();

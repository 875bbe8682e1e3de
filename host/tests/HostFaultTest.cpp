// Out of memory at each allocation of one command of the console host: the
// error line says whether the command took effect, and the state agrees.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "Host.h"
#include "Input.h"
#include "Output.h"
#include "StandIn.h"

namespace {

/// Allocations left before the one that fails; negative: none fails.
long g_allocations_left = -1;

}  // namespace

// The platform's allocations are its own (it reports failures by results),
// so none of them fails.
void* operator new(std::size_t size) {
    if (StandIn::platformDepth() == 0 && g_allocations_left >= 0) {
        if (g_allocations_left == 0) {
            g_allocations_left = -1;
            throw std::bad_alloc();
        }
        --g_allocations_left;
    }
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

struct Outcome {
    std::string out, err;
};

/// The text of a temporary file, which it closes.
std::string contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    for (int c; (c = std::getc(file)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

/// Runs the script with the allocation number \p failing (from the start
/// of run) failing once. The output goes to files through buffers made
/// beforehand, as dshost's does: a failure never breaks the stream.
Outcome runFailing(const char* script, long failing) {
    std::FILE* file = std::tmpfile();
    std::FILE* out_file = std::tmpfile();
    std::FILE* err_file = std::tmpfile();
    std::fputs(script, file);
    std::rewind(file);
    {
        OutputBuffer out_buffer(out_file, 4096), err_buffer(err_file, 4096);
        std::ostream out(&out_buffer), err(&err_buffer);
        Host host(out, err);
        StreamLineSource input(file, nullptr);
        Host::Options options;
        options.keep_going = true;
        g_allocations_left = failing;
        host.run(input, "script", options);
        g_allocations_left = -1;
        out.flush();
        err.flush();
    }
    std::fclose(file);
    return {contents(out_file), contents(err_file)};
}

TEST(HostFaults, EveryFailureOfACommandSaysWhetherItTookEffect) {
    // The command under test is line 1; line 2 shows what it left. The name
    // is too long for a string's own storage, so quoting it allocates.
    const char* const script = "create Gearbox-housing-left\nlist\n";
    int took_effect = 0, changed_nothing = 0;
    for (long failing = 0; failing < 100000; ++failing) {
        Outcome outcome = runFailing(script, failing);
        if (outcome.err.find("script:1: error: ") == std::string::npos) {
            if (outcome.err.find("cannot read") != std::string::npos)
                continue;  // it fell on reading the line
            break;         // it fell after the command
        }
        SCOPED_TRACE("allocation " + std::to_string(failing) + ": " + outcome.err);
        const bool listed = outcome.out.find("1 document listed") != std::string::npos;
        if (outcome.err.find("took effect") != std::string::npos) {
            ++took_effect;
            EXPECT_TRUE(listed);
            EXPECT_EQ(outcome.err.find("library"), std::string::npos) << "the library is blamed";
        } else if (outcome.err.find("changed nothing") != std::string::npos) {
            ++changed_nothing;
            EXPECT_FALSE(listed);
        } else {
            EXPECT_TRUE(outcome.err.find("the library threw") != std::string::npos ||
                        outcome.err.find("the host's listener failed") != std::string::npos);
        }
    }
    EXPECT_GT(took_effect, 0);
    EXPECT_GT(changed_nothing, 0);
}

}  // namespace
